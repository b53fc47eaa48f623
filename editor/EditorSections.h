#pragma once
// The sections the paint frame draws itself (background, window dots, title block, top-bar
// buttons, the three panels) and the frame's two layers, on the canvas.
#include "drawing/Canvas.h"
#include "editor/HeaderLayout.h"

struct EditorState;

// The frame in two layers: what no state changes, and everything else.
void drawStaticLayer(Canvas& c);
void drawLiveLayer(Canvas& c, EditorState& editor);

void drawBackground(Canvas& c);
// The three section panels of the layout table, with their titles.
void drawSectionPanels(Canvas& c);
void drawWindowDots(Canvas& c);
void drawHeader(Canvas& c, float x, float y); // the title block at (x, y): kTitleBlockX/Y
void drawTopBarButtons(Canvas& c, const HeaderState& state);
