// What one frame of the moving well costs while audio plays, on the painting thread: its
// geometry from the shaper's contour function, and its contents drawn into the back buffer's
// pixels over the static layer (restore, body, contours, markers, hub and texts), at 100 %
// and 200 %. The live values move every frame as a playing signal moves them.
//
//   build/native/bench/well_bench [--benchmark_filter=...]
#include "drawing/CanvasCairo.h"
#include "drawing/PaintTiles.h"
#include "editor/EditorLayout.h"
#include "editor/PolygonWell.h"
#include "editor/WellGeometry.h"
#include "plugin/ParameterTable.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Frame k of a playing signal: the side count morphing, the star breathing, the geometry
// turning, the envelope and the scope following the music.
LiveSnapshot frameOf(int32_t k) {
    LiveSnapshot s;
    const float t = float(k) / 62.5f;
    s.sides = 5.3f + 0.4f * std::sin(t * 0.7f);
    s.star = 0.3f + 0.1f * std::sin(t * 1.3f);
    s.angle = std::fmod(t * 0.94f, 6.2831855f);
    s.envelope = 0.5f + 0.4f * std::sin(t * 5.0f);
    for (int32_t i = 0; i < LiveSnapshot::kScopeSize; ++i)
        s.scope[i] = 0.6f * std::sin(float(i) * 0.37f + t * 9.0f);
    return s;
}

void geometry(benchmark::State& state) {
    const ParameterSet params = kDefaultParameters;
    WellGeometry g;
    int32_t k = 0;
    for (auto _ : state) {
        computeWellGeometry(params, frameOf(k++ % 600), g);
        benchmark::DoNotOptimize(g.main[7].x);
    }
}
BENCHMARK(geometry);

void contents(benchmark::State& state) {
    const float scale = float(state.range(0)) / 100.0f;
    const int32_t w = editorDeviceWidth(scale), h = editorDeviceHeight(scale);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFF131416u);
    const std::vector<uint32_t> still = pixels;
    cairo_surface_t* maskSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    CairoCanvas masks(maskSurface);
    PaintTiles tiles;
    const ParameterSet params = kDefaultParameters;
    std::vector<LiveSnapshot> frames;
    std::vector<WellGeometry> geometries(600);
    for (int32_t k = 0; k < 600; ++k) {
        frames.push_back(frameOf(k));
        computeWellGeometry(params, frames.back(), geometries[size_t(k)]);
    }
    int32_t k = 0;
    for (auto _ : state) {
        const size_t f = size_t(k++ % 600);
        tiles.begin(pixels.data(), still.data(), w, h, scale);
        setPaintTilesInUse(&tiles);
        drawPolygonWellContents(masks, params, frames[f], false, &geometries[f]);
        setPaintTilesInUse(nullptr);
        tiles.end(true);
        benchmark::DoNotOptimize(pixels.data());
    }
    cairo_surface_destroy(maskSurface);
}
BENCHMARK(contents)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
