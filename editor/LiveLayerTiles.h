#pragma once
// The live layer drawn through the paint's tiles, the same on every window system: each
// knob, button and readout copies its last pixels where its state is the same, and only a
// steady paint (no browser, form or typed value over the rest) keeps them for the next one.
#include "drawing/Canvas.h"
#include "drawing/LayoutRect.h"
#include "editor/EditorLayout.h"
#include "editor/HeaderLayout.h"

#include <cstdint>

struct EditorState;

// What a steady paint draws outside its tiles: the top bar's band (a button that hides or
// moves leaves its pixels there). Logical pixels.
constexpr LayoutRect kLiveOutsideTiles[] = {{0, 0, kEditorWidth, kTopBarHeight + 2}};

// A paint is steady when only tiles and those areas change: no browser, form or typed value
// draws over the rest.
bool paintIsSteady(const EditorState& editor);

// Draws the live layer on `canvas`, whose pixels are `pixels` (width x height), through the
// editor's tiles; `staticPixels` is the static layer of the same size, or null when there is
// none to restore a tile's area from.
void drawLiveLayerThroughTiles(Canvas& canvas, EditorState& editor, uint32_t* pixels,
                               const uint32_t* staticPixels, int32_t width, int32_t height,
                               float scale);
