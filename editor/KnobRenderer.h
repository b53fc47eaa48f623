#pragma once
// The knob renderer: one layered dial for all thirteen knobs. The costly machined face
// depends only on the radius, so it is rendered once per radius (4x supersampled) and
// kept in the instance's face cache; a paint then blits it and adds a few strokes.
#include "drawing/Canvas.h"
#include "editor/EditorState.h"
#include "editor/KnobGeometry.h"
#include <cstdint>
#include <memory>

// Draws one knob centred on (cx, cy) with knob radius r (36, 28 or 24 in this editor):
// `value` is normalized and clamped to 0..1 before drawing; `label` goes above the knob
// and `valueText` into the plate below (either may be empty); a bipolar knob's value arc
// grows from the top; `entryTarget` means typed values go to this knob's parameter.
// Looks the face up in `faces` (the instance's editor.knobFaceCache) and renders
// it there on a miss.
void drawKnob(Canvas& c, KnobFaceCache& faces, float cx, float cy, float r, float value,
              const wchar_t* label, const wchar_t* valueText, bool bipolar, bool hovered,
              bool entryTarget, bool dragging, Argb accent);

// The face for radius `key` (an image of 2 key + 12 pixels square, made by `maker`), or
// null when it could not be made.
std::unique_ptr<CanvasImage> renderKnobFace(Canvas& maker, int32_t key);
