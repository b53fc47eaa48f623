#include "PolygonLanes.h"

#include <cstring>

namespace {

// Keeps the top 18 of the 24 significand bits, so q * high is exact for |q| < 64; the rest
// (at most 6 bits) is exact in the same products too.
float highPart(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= ~uint32_t(0x3f);
    float high;
    std::memcpy(&high, &bits, sizeof high);
    return high;
}

SideTable makeSideTable() {
    SideTable table{};
    for (int32_t n = 3; n <= 12; ++n) {
        SideConstants& c = table.bySides[n];
        c.sector = 6.2831855f / static_cast<float>(n);
        c.halfSector = c.sector * 0.5f;
        c.cosHalfSector = std::cos(c.sector * 0.5f);
        c.inverseSector = 1.0f / c.sector;
        c.sectorHigh = highPart(c.sector);
        c.sectorLow = c.sector - c.sectorHigh;
        const float values[kSideFields] = {c.sector,        c.halfSector, c.cosHalfSector,
                                           c.inverseSector, c.sectorHigh, c.sectorLow};
        for (int field = 0; field < kSideFields; ++field) {
            for (int k = 0; k < 4; ++k)
                table.lanesBySides[n].values[field][k] = values[field];
            table.columns.values[field][n] = values[field];
        }
    }
    return table;
}

} // namespace

const SideTable kSideTable = makeSideTable();
