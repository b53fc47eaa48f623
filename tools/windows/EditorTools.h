#pragma once
// The editor commands of vertexa-host:
//   vertexa-host PLUGIN.dll --screenshots DIR [--state NAME]   one PNG per named state
//   vertexa-host PLUGIN.dll --paint-bench [PAINTS]             paint times of the editor
// Answers the exit status when the command line asks for one of them, else -1 (the
// ordinary host runs).
int runEditorToolsIfAsked(int argc, wchar_t** argv);
