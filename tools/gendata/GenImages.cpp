/*
 * Draws the demo data set's pictures in code and stores them in image databases. One pass over the
 * rules catalogue asks the types for their picture names; a second walks the same combinations of
 * units, buildings, walls, roads and mines and paints a canvas for each. The remaining pictures
 * are drawn from the id or a running number while their file is written. The painters share one
 * ground diamond, stack isometric blocks on it and take palette indices from common colour ramps.
 * Both passes have to agree, since a listed name without a canvas stops the writing with an
 * exception. Finally the files are opened again and their ids looked up.
 */
#include "tools/gendata/GenImages.h"

#include "engine/gfx/ImageDB.h"
#include "model/lists/StringList2.h"
#include "model/objects/WallChunk.h"
#include "model/types/AutoUnitType.h"
#include "model/types/BuildingType.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"
#include "model/types/RoadType.h"
#include "model/types/RuinType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"
#include "model/types/WallType.h"
#include "platform/display/Palette.h"
#include "platform/sys/Error.h"
#include "tools/dbi/DbiWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace {

// The diamond below just fits this size: 26.5 + 27 reaches 53.5 in the last column and 41.5 + 14
// reaches 55.5 in the last row. It begins at about row 27, and the rows above are the room for
// anything that stands on the ground.
constexpr int kW = 54;  // a cell picture
constexpr int kH = 56;
constexpr double kCx = 26.5;  // the ground diamond's centre and half sizes
constexpr double kCy = 41.5;
constexpr double kHw = 27.0;
constexpr double kHh = 14.0;
constexpr int kColours = 5;

// Ramps of 16 shades, dark to light.
enum Ramp { Grey, Player0, Player1, Player2, Player3, Player4, Grass, Sand, Water, Rock, Snow, Fire, Wood, Stone };
// Indexed by Ramp, so both tables must keep the order of the enum. The ramps follow one another
// without a gap, from 10 + 32 = 42 up to 234 + 12 = 246, which leaves 0 to 9 and 246 to 255 to the
// system colours. The palette cycle holds fixed indices inside Water and Fire, so moving those
// ramps means changing it too.
constexpr int kRampStart[] = {10, 42, 58, 74, 90, 106, 122, 138, 154, 170, 186, 202, 218, 234};
constexpr int kRampLength[] = {32, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 12};

uint8_t Shade(int ramp, int s)
{
    // Callers think in 16 levels whatever the ramp's length: level 12 of Stone is 12 * 12 / 16 =
    // 9, index 243, and level 4 of Grey is 8, index 18. Levels outside the range stop at the
    // darkest or brightest entry instead of running into the next ramp.
    const int n = kRampLength[ramp];
    s = std::clamp(s * n / 16, 0, n - 1);
    return uint8_t(kRampStart[ramp] + s);
}

// Relies on the five player ramps standing next to each other in the enum.
int PlayerRamp(int colour) { return Player0 + std::clamp(colour, 0, kColours - 1); }

struct Canvas {
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kW) * kH, 0);  // 0 stays transparent
    void Set(int x, int y, uint8_t v)
    {
        // Drops pixels outside the cell, so the painters may let tall or shifted shapes run over
        // the border.
        if (x >= 0 && y >= 0 && x < kW && y < kH)
            px[size_t(y) * kW + x] = v;
    }
};

// How far (0 at the centre, 1 on the edge) a pixel lies in a diamond of the given scale.
double DiamondDistance(double x, double y, double cy, double scale)
{
    // Adds the horizontal and vertical distances, each as a share of its half size, which makes
    // the lines of equal distance diamonds. The 0.5 measures from the middle of the pixel.
    return std::abs(x + 0.5 - kCx) / (kHw * scale) + std::abs(y + 0.5 - cy) / (kHh * scale);
}

// An isometric block standing on the ground diamond: top face, lit left side, dark right side.
void Block(Canvas& c, double scale, int height, double dx, double dy, uint8_t top, uint8_t left, uint8_t right)
{
    // The offset moves the foot of the block, while the height only lifts its top face. Blocks
    // overwrite what is already on the canvas and know no depth, so the order of the calls decides
    // what is seen.
    const double cx = kCx + dx;
    const double cy = kCy + dy;
    const double hw = kHw * scale, hh = kHh * scale;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double ax = std::abs(x + 0.5 - cx);
            // Beyond the half width the lower edge computed next would bend back above the centre
            // and draw stray side pixels.
            if (ax > hw)
                continue;
            // Lower edge of the footprint in this column; the side face hangs between it and the
            // same edge raised by the height, which is exactly where the top face ends. With
            // height 0 that strip is empty and only a flat diamond remains.
            const double lower = cy + hh * (1 - ax / hw);
            const double yy = y + 0.5;
            if (ax / hw + std::abs(yy - (cy - height)) / hh <= 1)
                c.Set(x, y, top);
            else if (yy <= lower && yy > lower - height)
                c.Set(x, y, x + 0.5 < cx ? left : right);
        }
}

void Ground(Canvas& c, int ramp, int base, int noise)
{
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double d = DiamondDistance(x, y, kCy, 1.0);
            if (d > 1)
                continue;
            // Lit from the upper left; a fixed speckle so that tiles do not look flat.
            const int light = int((kCx - x) / 9 + (kCy - y) / 6);
            // Depends on the position and the noise value alone, so a tile comes out the same on
            // each run. About one pixel in eleven is two levels brighter, and another noise value
            // shifts the pattern.
            const int speck = ((x * 7 + y * 13 + noise) % 11 == 0) ? 2 : 0;
            // The outer 7 percent of the diamond is two levels darker, which lets the borders of
            // neighbouring tiles show.
            c.Set(x, y, Shade(ramp, base + light + speck - (d > 0.93 ? 2 : 0)));
        }
}

// Grid offsets of the eight facings, turned into a screen direction.
void FacingVector(int facing, double& sx, double& sy)
{
    static const int off[8][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
    // The mask wraps the facing into 0 to 7. No offset is (0, 0), so the length divided by below
    // is never zero.
    const int gx = off[facing & 7][0], gy = off[facing & 7][1];
    // Turns the grid step into the 2:1 screen projection. Facing 0 is grid (0, 1), which gives
    // (-1, 0.5) and after scaling about (-0.89, 0.45), down and to the left; facing 3 points
    // straight up.
    sx = (gx - gy) * 1.0;
    sy = (gx + gy) * 0.5;
    const double len = std::sqrt(sx * sx + sy * sy);
    sx /= len;
    sy /= len;
}

Canvas UnitPicture(int colour, bool alt, int facing)
{
    Canvas c;
    const int ramp = PlayerRamp(colour);
    Block(c, 0.55, 0, 0, 0, Shade(Grey, 4), Shade(Grey, 4), Shade(Grey, 4));  // shadow
    // The top of this body lies 2 + 16 = 18 above the ground centre. The turret is lifted by the
    // same 18 to stand on it, so a change of height or offset here has to be repeated there.
    Block(c, 0.38, 16, 0, -2, Shade(ramp, 13), Shade(ramp, 9), Shade(ramp, 5));
    double sx, sy;
    FacingVector(facing, sx, sy);
    // A turret pointing the way the unit faces.
    Block(c, 0.16, 8, sx * 9, sy * 9 - 18, alt ? Shade(Grey, 30) : Shade(Fire, 14), Shade(Grey, 16), Shade(Grey, 10));
    return c;
}

Canvas BuildingPicture(int colour, int dx, int dy, bool damaged)
{
    Canvas c;
    const int ramp = PlayerRamp(colour);
    // Varies the height between the cells of a larger building: cell (0, 0) gets 14, (0, 1) gets
    // 20, (1, 0) gets 26 and (1, 1) is back at 14.
    const int height = 14 + 6 * ((dx * 2 + dy) % 3);
    const int dim = damaged ? 5 : 0;
    Block(c, 0.92, height, 0, 0, Shade(Grey, 22 - dim), Shade(ramp, 11 - dim), Shade(ramp, 7 - dim));
    // A roof mark in the owner's colour.
    Block(c, 0.3, height + 3, 0, 0, Shade(ramp, 14 - dim), Shade(ramp, 12 - dim), Shade(ramp, 8 - dim));
    // Two dark cracks and a few sparks, drawn last because an earlier mark would be painted over
    // by the blocks.
    if (damaged)
        for (int i = 0; i < 14; ++i) {
            c.Set(14 + i, 20 + i / 2, Shade(Grey, 1));
            c.Set(36 - i / 2, 22 + i, Shade(Grey, 1));
            if (i % 3 == 0)
                c.Set(20 + i, 12 + (i * 5) % 9, Shade(Fire, 12));
        }
    return c;
}

// Arms from the centre toward the edges that the piece's bits name (8 west, 4 east, 2 north,
// 1 south), so pieces that join look joined.
void Arms(Canvas& c, int piece, double width, int height, uint8_t top, uint8_t left, uint8_t right)
{
    static const double dir[4][2] = {{-0.5, -0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, 0.5}};  // W E N S
    for (int b = 0; b < 4; ++b) {
        // Bits are tested from the highest down, in the order of the direction table. Piece 5 is 4
        // + 1 and gets the east and south arms; piece 0 gets none, leaving only the hub that the
        // caller draws.
        if (!(piece & (8 >> b)))
            continue;
        // Ten overlapping blocks make one arm. At t = 1 the west arm has moved by (-13.5, -7), the
        // middle of the diamond's upper left edge, where the neighbouring cell's arm meets it.
        for (double t = 0.1; t <= 1.0; t += 0.1)
            Block(c, width, height, dir[b][0] * kHw * t, dir[b][1] * kHh * 2 * t * 0.5, top, left, right);
    }
}

// Walls broken open by a destroyed neighbour show pieces 16 to 21; each is drawn as the whole
// piece it stands in for (16 for 10, 17 for 11, 18 for 9, 19 for 8, 20 for 7, 21 for 6), low.
constexpr int32_t kWallPieces = CWallChunk::pieceCount;
int WallShape(int piece)
{
    // Holds entries for 16 to 21 only, so a larger pieceCount needs more entries here. Piece 20,
    // for example, becomes 7, with arms to the east, north and south.
    static const int broken[6] = {10, 11, 9, 8, 7, 6};
    return piece >= 16 && piece < kWallPieces ? broken[piece - 16] : piece;
}

Canvas WallPicture(int piece, bool damaged)
{
    // Has to come before the piece is replaced, since afterwards a broken piece can no longer be
    // told from a whole one.
    damaged = damaged || piece >= 16;
    piece = WallShape(piece);
    Canvas c;
    const int h = damaged ? 7 : 14;
    const uint8_t top = Shade(Stone, damaged ? 6 : 12), left = Shade(Stone, damaged ? 4 : 9), right = Shade(Stone, 3);
    Arms(c, piece, 0.14, h, top, left, right);
    // The hub rises 3 above the arms and is drawn after them, so it covers the place where they
    // cross.
    Block(c, 0.2, h + 3, 0, 0, top, left, right);
    return c;
}

Canvas RoadPicture(int piece, int state)
{
    Canvas c;
    // State 1 is a wooden deck raised by 3, state 2 the same flat road in a darker shade, and
    // other states the plain road. At height 0 the side shades passed below are not seen.
    const bool bridge = state == 1;
    const int ramp = bridge ? Wood : Stone;
    const uint8_t top = Shade(ramp, state == 2 ? 5 : 10);
    Arms(c, piece, 0.22, bridge ? 3 : 0, top, Shade(ramp, 6), Shade(ramp, 4));
    Block(c, 0.3, bridge ? 3 : 0, 0, 0, top, Shade(ramp, 6), Shade(ramp, 4));
    return c;
}

Canvas MinePicture(bool armed)
{
    Canvas c;
    Block(c, 0.2, 3, 0, 0, Shade(Grey, 8), Shade(Grey, 6), Shade(Grey, 4));
    // The cap is 2 higher than the body, and its top shade is the only thing that tells an armed
    // mine from an unarmed one.
    Block(c, 0.07, 5, 0, 0, armed ? Shade(Fire, 6) : Shade(Grey, 20), Shade(Grey, 8), Shade(Grey, 6));
    return c;
}

Canvas RuinPicture(int seed)
{
    Canvas c;
    for (int i = 0; i < 6; ++i) {
        // Scatters six stones by remainders instead of random numbers, so a seed repeats its
        // picture. Offsets stay within 15 across and 6 down. With seed 0 the second stone lies at
        // (-2, 5) and is 8 high.
        const double ox = ((seed * 7 + i * 13) % 31) - 15;
        const double oy = ((seed * 3 + i * 11) % 13) - 6;
        Block(c, 0.12, 3 + (i * 5 + seed) % 6, ox, oy, Shade(Rock, 8), Shade(Rock, 5), Shade(Rock, 3));
    }
    return c;
}

Canvas TerrainPicture(const std::string& id, int type)
{
    Canvas c;
    if (id == "BLACK") {
        Ground(c, Grey, 0, 0);
        // Ground serves only as a stencil here: its painted pixels are made one flat index, 10,
        // while the zeros around the diamond stay transparent.
        for (uint8_t& p : c.px)
            if (p)
                p = Shade(Grey, 0);
        return c;
    }
    static const int ramps[] = {Grass, Sand, Water, Rock, Snow, Grass, Rock};
    int hash = 0;
    for (char ch : id)
        hash = hash * 31 + static_cast<unsigned char>(ch);
    // A type outside 0 to 6 takes the nearest end of the table instead of reading past it.
    const int ramp = ramps[std::clamp(type, 0, 6)];
    // The id's hash picks a base level from 6 to 9 and one of eight speckle patterns, so terrains
    // of one type still differ a little.
    Ground(c, ramp, 6 + (hash & 3), hash & 7);
    if (type == 6)  // high ground: a raised edge
        Block(c, 0.7, 4, 0, 0, Shade(Rock, 11), Shade(Rock, 8), Shade(Rock, 5));
    return c;
}

// Marks of the map: deployment zone borders, path steps, objective flags, the technology bulb.
Canvas SymbolPicture(const std::string& id)
{
    Canvas c;
    if (id.rfind("DEPL", 0) == 0) {
        // The character after the prefix is the player number, counted from 1 while ramps count
        // from 0: DEPL307 takes the ramp of colour 2. Number 0, or one beyond the five colours,
        // gives a grey border.
        const int player = id.size() > 4 ? id[4] - '0' : 0;
        const int ramp = player >= 1 && player <= kColours ? PlayerRamp(player - 1) : Grey;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double d = DiamondDistance(x, y, kCy, 1.0);
                if (d <= 1 && d > 0.85)
                    c.Set(x, y, Shade(ramp, 14));
            }
        return c;
    }
    if (id.rfind("PATH", 0) == 0) {
        // The last digit is the mark: 2 and 3 are fire coloured, the others green.
        const int mark = id.back() - '0';
        Block(c, 0.16, 2, 0, 0, mark == 2 || mark == 3 ? Shade(Fire, 12) : Shade(Grass, 14), Shade(Grey, 12), Shade(Grey, 8));
        return c;
    }
    if (id == "LILBULB") {
        Block(c, 0.18, 12, 0, -14, Shade(Fire, 15), Shade(Fire, 13), Shade(Fire, 11));
        return c;
    }
    // Objective flags: a pole and a banner whose colour follows the id.
    int hash = 0;
    // A plain sum, so ids that differ by one in the last digit get different colours: OBJT000 adds
    // up to 447 and takes colour 2, OBJT001 takes colour 3.
    for (char ch : id)
        hash += static_cast<unsigned char>(ch);
    // The pole's top is near row 11, so the banner, which starts at row 12, hangs just below its
    // tip.
    Block(c, 0.05, 30, 0, 0, Shade(Grey, 20), Shade(Grey, 20), Shade(Grey, 14));
    for (int y = 12; y < 22; ++y)
        for (int x = 28; x < 40; ++x)
            c.Set(x, y, Shade(Player0 + hash % kColours, 12));
    return c;
}

Canvas ListPicture(const std::string& id)
{
    int hash = 0;
    for (char ch : id)
        hash = hash * 17 + static_cast<unsigned char>(ch);
    Canvas c = BuildingPicture(hash % kColours, 0, 0, false);
    // Has the same footprint as the roof mark but is taller, 26 against 17, and so covers it
    // completely. The id's colour remains on the building's sides.
    Block(c, 0.3, 26, 0, 0, Shade(Grey, 28), Shade(Grey, 20), Shade(Grey, 14));
    return c;
}

void Insert(std::set<std::string>& set, const std::string& name)
{
    // An empty name means that there is no picture for this combination. Names shared by several
    // combinations merge in the set.
    if (!name.empty())
        set.insert(name);
}

// A set is walked in ascending order, so the result is sorted and free of duplicates.
std::vector<std::string> Sorted(const std::set<std::string>& s) { return {s.begin(), s.end()}; }

// Writes one database of cell pictures drawn by `draw`.
template <class Draw>
void WriteDb(const std::string& path, const std::vector<std::string>& ids, Draw draw)
{
    RGBQUAD table[256];
    const PaletteEntries256& pal = DemoPalette();
    // The two structures order their colour bytes differently, so the fields are copied by name.
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD{pal[i].peBlue, pal[i].peGreen, pal[i].peRed, 0};
    CDbiWriter writer(path, kW, kH, true, table);
    // Calls draw exactly once per id, in list order; the numbering of the ruins relies on this.
    for (const std::string& id : ids)
        writer.AddPixels(id, draw(id).px);
    writer.Write(path);
}

}  // namespace

const PaletteEntries256& DemoPalette()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const PaletteEntries256 palette = [] {
        PaletteEntries256 p{};
        // Fills all 256 entries first; the ramps then overwrite 10 to 245, so the system colours
        // survive only at the two ends.
        GetSystemPaletteEntries(0, 256, p.data());
        auto ramp = [&](int ramp, int r, int g, int b) {
            const int n = kRampLength[ramp];
            for (int s = 0; s < n; ++s) {
                // Brightness runs from 0.2 to 1.15 of the base colour, and the last shades get an
                // extra lift toward white. For Player0 at s = 15 the lift is 30: red passes 255
                // and is clamped, green becomes 50 * 1.15 + 30, cut to 87.
                const double f = 0.2 + 0.95 * s / (n - 1);
                const double lift = s > n * 3 / 4 ? (s - n * 3 / 4) * 10.0 : 0;
                auto ch = [&](int v) { return uint8_t(std::clamp(int(v * f + lift), 0, 255)); };
                p[size_t(kRampStart[ramp] + s)] = PALETTEENTRY{ch(r), ch(g), ch(b), 0};
            }
        };
        ramp(Grey, 220, 220, 220);
        ramp(Player0, 210, 50, 40);
        ramp(Player1, 50, 90, 220);
        ramp(Player2, 50, 180, 60);
        ramp(Player3, 225, 200, 40);
        ramp(Player4, 170, 70, 210);
        ramp(Grass, 80, 150, 55);
        ramp(Sand, 205, 185, 120);
        ramp(Water, 45, 95, 175);
        ramp(Rock, 130, 110, 90);
        ramp(Snow, 225, 230, 240);
        ramp(Fire, 255, 170, 40);
        ramp(Wood, 150, 100, 55);
        ramp(Stone, 150, 150, 160);
        p[0] = PALETTEENTRY{0, 0, 0, 0};
        return p;
    }();
    return palette;
}

DemoImageNames CollectImageNames(const CGlobalTypes& types)
{
    // One set per database. The loops below go through every argument that the naming methods take
    // and leave the spelling of the names to the types. WriteImageDatabases repeats the loops for
    // units, buildings, walls, roads and mines, so a new range or argument has to be added in both
    // places.
    std::set<std::string> listBox, symbols, terrains, ub, walls, roads, ruins, mines;
    for (const CUnitType& u : *types.get_unit_types()) {
        Insert(listBox, u.get_picture_name());
        for (int32_t colour = 0; colour < kColours; ++colour)
            for (int32_t f = 0; f < 8; ++f)
                for (int32_t dx = 0; dx < u.get_size_x(); ++dx)
                    for (int32_t dy = 0; dy < u.get_size_y(); ++dy)
                        for (bool alt : {false, true})
                            Insert(ub, u.get_cell_image_name(colour, alt, f, dx, dy));
    }
    for (const CBuildingType& b : *types.get_building_types()) {
        Insert(listBox, b.get_picture_name());
        const auto [sx, sy] = b.get_size();
        for (int32_t colour = 0; colour < kColours; ++colour)
            for (int32_t dx = 0; dx < sx; ++dx)
                for (int32_t dy = 0; dy < sy; ++dy)
                    for (bool damaged : {false, true})
                        Insert(ub, b.get_cell_image_name(colour, dx, dy, damaged));
    }
    for (const CRoadType& r : *types.get_road_types()) {
        Insert(listBox, r.get_picture_name());
        // Sixteen pieces are all the combinations of the four arm bits, each in the three states
        // that RoadPicture draws.
        for (int32_t piece = 0; piece < 16; ++piece)
            for (int32_t state = 0; state < 3; ++state)
                Insert(roads, r.get_image_name(piece, state));
    }
    for (const CWallType& w : *types.get_wall_types()) {
        Insert(listBox, w.get_picture_name());
        for (int32_t piece = 0; piece < kWallPieces; ++piece)
            for (bool damaged : {false, true})
                Insert(walls, w.get_image_name(piece, damaged));
    }
    for (const CMineType& m : *types.get_mine_types()) {
        Insert(listBox, m.get_picture_name());
        Insert(listBox, m.get_listbox_image_id());
        Insert(mines, m.get_image_name(0));
        Insert(mines, m.get_image_name(1));
    }
    for (const CAutoUnitType& a : *types.get_auto_types())
        Insert(listBox, a.get_picture_name());
    CStringList2 terrain;
    types.get_terrain_types()->list_keys(terrain);
    for (const std::string& id : terrain)
        Insert(terrains, id);
    // These two are added by hand, so they are present whatever the catalogue holds; if it has
    // them as well, the set keeps one.
    Insert(terrains, "BLACK");
    Insert(terrains, "BORE000");
    for (const CRuinTypePtr& r : *types.get_ruin_types())
        Insert(ruins, r->get_id());
    // Map marks: deployment-zone borders of every player number and piece, path steps, the
    // objective flags and symbols, the technology bulb.
    for (int player = 0; player <= kColours; ++player)
        for (int piece = 0; piece < 16; ++piece)
            Insert(symbols, "DEPL" + std::to_string(player) + (piece < 10 ? "0" : "") + std::to_string(piece));
    for (int mark = 0; mark < 6; ++mark)
        Insert(symbols, "PATH000" + std::to_string(mark));
    for (const char* id : {"OBJT000", "OBJT001", "OBJT002", "LILBULB"})
        Insert(symbols, id);
    // Objective symbols that cannot be image ids are not pictures of this database.
    for (const std::string& id : types.get_objective_symbols())
        if (CDbiWriter::IsValidId(id))
            Insert(symbols, id);
    DemoImageNames names;
    names.listBox = Sorted(listBox);
    names.symbols = Sorted(symbols);
    names.terrains = Sorted(terrains);
    names.ub = Sorted(ub);
    names.walls = Sorted(walls);
    names.roads = Sorted(roads);
    names.ruins = Sorted(ruins);
    names.mines = Sorted(mines);
    return names;
}

void WriteImageDatabases(const std::string& folder, const CGlobalTypes& types)
{
    // File names are appended to the folder as it stands, so it must end with a separator.
    std::filesystem::create_directories(folder);
    const DemoImageNames names = CollectImageNames(types);

    // Each picture is drawn from what its type says; the lookups below find the type again.
    std::map<std::string, Canvas> ubPictures;
    for (const CUnitType& u : *types.get_unit_types())
        for (int32_t colour = 0; colour < kColours; ++colour)
            for (int32_t f = 0; f < 8; ++f)
                for (int32_t dx = 0; dx < u.get_size_x(); ++dx)
                    for (int32_t dy = 0; dy < u.get_size_y(); ++dy)
                        for (bool alt : {false, true}) {
                            const std::string id = u.get_cell_image_name(colour, alt, f, dx, dy);
                            // The first type to claim a name decides its picture. Units come
                            // before buildings, so a name used by both shows the unit.
                            if (!id.empty() && !ubPictures.count(id))
                                ubPictures.emplace(id, UnitPicture(colour, alt, f));
                        }
    for (const CBuildingType& b : *types.get_building_types()) {
        const auto [sx, sy] = b.get_size();
        for (int32_t colour = 0; colour < kColours; ++colour)
            for (int32_t dx = 0; dx < sx; ++dx)
                for (int32_t dy = 0; dy < sy; ++dy)
                    for (bool damaged : {false, true}) {
                        const std::string id = b.get_cell_image_name(colour, dx, dy, damaged);
                        if (!id.empty() && !ubPictures.count(id))
                            ubPictures.emplace(id, BuildingPicture(colour, dx, dy, damaged));
                    }
    }
    // Unlike the map above, these may receive an empty name. That does no harm, because the
    // collected lists hold no empty names and it is never looked up.
    std::map<std::string, Canvas> wallPictures, roadPictures, minePictures;
    for (const CWallType& w : *types.get_wall_types())
        for (int32_t piece = 0; piece < kWallPieces; ++piece)
            for (bool damaged : {false, true})
                wallPictures.emplace(w.get_image_name(piece, damaged), WallPicture(piece, damaged));
    for (const CRoadType& r : *types.get_road_types())
        for (int32_t piece = 0; piece < 16; ++piece)
            for (int32_t state = 0; state < 3; ++state)
                roadPictures.emplace(r.get_image_name(piece, state), RoadPicture(piece, state));
    for (const CMineType& m : *types.get_mine_types())
        for (int32_t armed = 0; armed < 2; ++armed)
            minePictures.emplace(m.get_image_name(armed), MinePicture(armed != 0));
    // The returned function keeps a reference to the map, which must outlive it, and hands out a
    // copy of the canvas. An id that was listed but not painted makes at() throw.
    auto from = [](const std::map<std::string, Canvas>& pictures) {
        return [&pictures](const std::string& id) { return pictures.at(id); };
    };

    WriteDb(folder + "ListBox.dbi", names.listBox, ListPicture);
    WriteDb(folder + "Symbols.dbi", names.symbols, SymbolPicture);
    WriteDb(folder + "Terrains.dbi", names.terrains, [&](const std::string& id) {
        // An id without a terrain type is drawn as type 0, grass.
        const CTerrainType* t = types.get_terrain_types()->lookup(id);
        return TerrainPicture(id, t ? t->get_type() : 0);
    });
    WriteDb(folder + "UB.dbi", names.ub, from(ubPictures));
    WriteDb(folder + "Walls.dbi", names.walls, from(wallPictures));
    WriteDb(folder + "Roads.dbi", names.roads, from(roadPictures));
    // Each ruin's seed is its place in the sorted list, so adding an id changes the pictures of
    // those sorted after it.
    int seed = 0;
    WriteDb(folder + "Ruins.dbi", names.ruins, [&](const std::string&) { return RuinPicture(seed++); });
    WriteDb(folder + "Mines.dbi", names.mines, from(minePictures));

    // Read every sprite back the way the client does, so that a name the game asks for and
    // the files lack shows up here rather than in a battle.
    const std::pair<const char*, const std::vector<std::string>*> files[] = {
        {"ListBox.dbi", &names.listBox}, {"Symbols.dbi", &names.symbols}, {"Terrains.dbi", &names.terrains},
        {"UB.dbi", &names.ub},           {"Walls.dbi", &names.walls},     {"Roads.dbi", &names.roads},
        {"Ruins.dbi", &names.ruins},     {"Mines.dbi", &names.mines},
    };
    for (const auto& [file, ids] : files) {
        CImageDB db(folder + file);
        // A new store for each file, so an id loaded from one database cannot stand in for the
        // same id in another.
        CImageStore store;
        for (const std::string& id : *ids)
            store.CheckAndAdd(id, &db);
    }
}

void GenerateImages(const DataStepContext& ctx)
{
    // Global.mdb has to be in the data folder before this step, because the picture names come
    // from the types loaded here.
    const CGlobalTypes types(0, 0, DemoPalette(), ctx.dataDir + "Global.mdb");
    WriteImageDatabases(ctx.dataDir + kImagesFolder, types);
}
