// fontgen: turns an 8 x 16 PSF console font (PSF1 or PSF2, gzipped or not) into the
// glyph grid that Allegro's `dat -a -t FONT` imports as a font: characters 32..255
// of code page 437, 16 to a row, each glyph centred in a 10 x 16 cell.
//
//   fontgen FONT.psf.gz GRID.bmp
//
// Grid rules of Allegro's bitmap-font import: colour 255 between and around the
// cells, each cell's inside colour 0 (transparent) with the ink in one other colour;
// the cells are read row by row and the first one is character 32.
#include <allegro.h>
#include <iconv.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const int GLYPH_W = 8, GLYPH_H = 16;   // the console font's glyphs
const int CELL_W = 10, CELL_H = 16;    // the large font's character cell
const int FIRST = 32, LAST = 255;      // characters in the grid
const int COLUMNS = 16;
const int INK = 1, PAPER = 0, BORDER = 255;  // colour indices

struct psf_font {
    std::vector<uint8_t> glyphs;           // GLYPH_H bytes per glyph, top row first
    std::vector<std::vector<long>> codes;  // Unicode values of each glyph
};

bool fail(const char* what, const char* path) {
    std::fprintf(stderr, "fontgen: %s: %s\n", path, what);
    return false;
}

std::vector<uint8_t> read_all(const char* path) {
    std::vector<uint8_t> data;
    gzFile f = gzopen(path, "rb");  // reads plain files as they are
    if (!f) return data;
    uint8_t chunk[65536];
    int n;
    while ((n = gzread(f, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + n);
    if (n < 0) data.clear();
    gzclose(f);
    return data;
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// PSF2 keeps each glyph's Unicode values as UTF-8, a sequence marker 0xFE and 0xFF at
// the end; only the single code points before the first sequence name a character.
void psf2_codes(const uint8_t* p, const uint8_t* end, std::vector<long>& out) {
    while (p < end && *p != 0xFF && *p != 0xFE) {
        int extra = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC0 ? 1 : 0;
        long c = *p++ & (0x7F >> extra);
        for (; extra > 0 && p < end; extra--) c = c << 6 | (*p++ & 0x3F);
        out.push_back(c);
    }
}

bool read_psf(const char* path, psf_font& font) {
    std::vector<uint8_t> d = read_all(path);
    size_t count, size, table;
    if (d.empty()) return fail("cannot read the font", path);
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {  // PSF1: 8 pixels wide
        count = d[2] & 1 ? 512 : 256;
        size = d[3];
        table = (d[2] & 2) ? 4 + count * size : 0;
        if (size != GLYPH_H) return fail("the glyphs are not 8 x 16", path);
        font.glyphs.assign(d.begin() + 4, d.begin() + std::min(d.size(), 4 + count * size));
    } else if (d.size() >= 32 && le32(&d[0]) == 0x864AB572) {
        const uint32_t header = le32(&d[8]), flags = le32(&d[12]);
        count = le32(&d[16]);
        size = le32(&d[20]);
        if (le32(&d[24]) != GLYPH_H || le32(&d[28]) != GLYPH_W || size != GLYPH_H)
            return fail("the glyphs are not 8 x 16", path);
        table = (flags & 1) ? header + count * size : 0;
        if (header > d.size()) return fail("truncated font", path);
        font.glyphs.assign(d.begin() + header, d.begin() + std::min(d.size(), header + count * size));
    } else {
        return fail("not a PSF font", path);
    }
    if (font.glyphs.size() != count * size) return fail("truncated font", path);
    if (!table) return fail("the font has no Unicode table", path);
    font.codes.assign(count, {});
    size_t p = table;
    for (size_t g = 0; g < count && p < d.size(); g++) {
        if (d[0] == 0x36) {  // PSF1: 16-bit values, 0xFFFE sequences, 0xFFFF ends a glyph
            bool sequence = false;
            for (; p + 1 < d.size(); p += 2) {
                const long v = d[p] | d[p + 1] << 8;
                if (v == 0xFFFF) break;
                if (v == 0xFFFE) sequence = true;
                if (!sequence) font.codes[g].push_back(v);
            }
            p += 2;
        } else {
            size_t e = p;
            while (e < d.size() && d[e] != 0xFF) e++;
            psf2_codes(&d[p], &d[e], font.codes[g]);
            p = e + 1;
        }
    }
    return true;
}

// The glyph for code page 437 character `ch`, or -1 when the font has none.
int glyph_of(const psf_font& font, iconv_t cp437, int ch) {
    char in = (char)ch;
    uint32_t unicode = 0;
    char* src = &in;
    char* dst = (char*)&unicode;
    size_t left = 1, room = sizeof unicode;
    if (iconv(cp437, &src, &left, &dst, &room) == (size_t)-1) return -1;
    for (size_t g = 0; g < font.codes.size(); g++)
        for (long c : font.codes[g])
            if (c == (long)unicode) return (int)g;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen FONT.psf[.gz] GRID.bmp\n");
        return 2;
    }
    psf_font font;
    if (!read_psf(argv[1], font)) return 1;
    iconv_t cp437 = iconv_open("UTF-32LE", "CP437");
    if (cp437 == (iconv_t)-1) {
        fail("no CP437 conversion in iconv", argv[1]);
        return 1;
    }

    set_uformat(U_ASCII);
    if (install_allegro(SYSTEM_NONE, &errno, nullptr) != 0) {
        fail(allegro_error, argv[2]);
        return 1;
    }
    const int rows = (LAST - FIRST + COLUMNS) / COLUMNS;
    BITMAP* grid = create_bitmap_ex(8, 1 + COLUMNS * (CELL_W + 1), 1 + rows * (CELL_H + 1));
    clear_to_color(grid, BORDER);
    int missing = 0;
    for (int ch = FIRST; ch <= LAST; ch++) {
        const int x0 = 1 + (ch - FIRST) % COLUMNS * (CELL_W + 1);
        const int y0 = 1 + (ch - FIRST) / COLUMNS * (CELL_H + 1);
        rectfill(grid, x0, y0, x0 + CELL_W - 1, y0 + CELL_H - 1, PAPER);
        const int g = glyph_of(font, cp437, ch);
        if (g < 0) {
            missing++;
            continue;
        }
        for (int y = 0; y < GLYPH_H; y++)
            for (int x = 0; x < GLYPH_W; x++)
                if (font.glyphs[g * GLYPH_H + y] & (0x80 >> x))
                    putpixel(grid, x0 + (CELL_W - GLYPH_W) / 2 + x, y0 + y, INK);
    }
    PALETTE pal;
    for (int i = 0; i < PAL_SIZE; i++) pal[i].r = pal[i].g = pal[i].b = 0;
    pal[INK].r = pal[INK].g = pal[INK].b = 63;
    pal[BORDER].r = 63;
    const int saved = save_bitmap(argv[2], grid, pal);
    destroy_bitmap(grid);
    iconv_close(cp437);
    allegro_exit();
    if (saved != 0) {
        fail("cannot write the grid", argv[2]);
        return 1;
    }
    if (missing) std::printf("fontgen: %d characters of code page 437 have no glyph and stay blank\n", missing);
    return 0;
}
