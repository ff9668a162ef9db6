// Reads back a line of text that the program drew in the graphics library's own 8 x 8 font
// (the read-out lines, the help line): the cells of a screenshot matched glyph by glyph,
// exactly, against the font's printable characters.
//
//   kestra_readout INK X Y CELLS < SCREEN.ppm
//
// INK is "R,G,B", the colour of the text; (X, Y) the top left of the first cell; CELLS how
// many cells to read. SCREEN is a binary PPM (P6).
// Prints the text, trailing blanks left out; a cell that matches no glyph reads "?".
#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

bool read_ppm(FILE* f, picture& p) {
    int max = 0;
    if (std::fscanf(f, "P6 %d %d %d", &p.w, &p.h, &max) != 3 || max != 255 || std::fgetc(f) == EOF) return false;
    p.rgb.resize((size_t)p.w * p.h * 3);
    return std::fread(p.rgb.data(), 1, p.rgb.size(), f) == p.rgb.size();
}

}  // namespace

int main(int argc, char** argv) {
    int r, g, b;
    if (argc != 5 || std::sscanf(argv[1], "%d,%d,%d", &r, &g, &b) != 3) {
        std::fprintf(stderr, "usage: kestra_readout R,G,B X Y CELLS < SCREEN.ppm\n");
        return 2;
    }
    const int x0 = std::atoi(argv[2]), y0 = std::atoi(argv[3]), cells = std::atoi(argv[4]);
    set_uformat(U_ASCII);
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
    set_color_depth(8);
    picture shot;
    if (!read_ppm(stdin, shot)) {
        std::fprintf(stderr, "kestra_readout: the screenshot is no binary PPM\n");
        return 2;
    }
    FONT* f = font;
    const int cw = text_length(f, "M"), ch = text_height(f);
    // Each printable character's ink, as the program draws it.
    std::vector<std::vector<bool>> glyphs(128);
    BITMAP* cell = create_bitmap(cw, ch);
    for (int c = 32; c < 127; c++) {
        char s[2] = {(char)c, 0};
        clear_to_color(cell, 0);
        textout_ex(cell, f, s, 0, 0, 1, -1);
        for (int y = 0; y < ch; y++)
            for (int x = 0; x < cw; x++) glyphs[c].push_back(getpixel(cell, x, y) == 1);
    }
    std::string text;
    for (int i = 0; i < cells; i++) {
        std::vector<bool> ink;
        for (int y = y0; y < y0 + ch; y++)
            for (int x = x0 + i * cw; x < x0 + (i + 1) * cw; x++) {
                bool inside = x >= 0 && y >= 0 && x < shot.w && y < shot.h;
                const unsigned char* p = inside ? &shot.rgb[((size_t)y * shot.w + x) * 3] : nullptr;
                ink.push_back(p && p[0] == r && p[1] == g && p[2] == b);
            }
        char read = '?';
        for (int c = 32; c < 127 && read == '?'; c++)
            if (glyphs[c] == ink) read = (char)c;
        text += read;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    std::printf("%s\n", text.c_str());
    return 0;
}
