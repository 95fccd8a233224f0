// page_make: draws one page of the game manual as a picture, 1024 x 1440 texels (what the page
// viewer shows whole and enlarged up to 2.5 times), written as a 32-bit A8R8G8B8 DDS image. The
// words are typeset from the system's fonts (tools/text_picture.h) in greys on a light paper.
//   page_make <page.txt> <output.dds> [--set NAME=VALUE]... [--readme README.md] [--folio TEXT]
// The page source, one instruction a line ('#' lines are notes; @NAME@ is replaced by the
// --set value of NAME, and a name without one is refused):
//   heading TEXT            the page's heading over a rule
//   text TEXT               a paragraph, wrapped to the page's column
//   center SIZE TEXT        one line centred across the column, SIZE texels to the em
//   space N                 N texels of space
//   keys FIRST LAST         README's key table, its columns FIRST to LAST (counted from 0)
//   figure HEIGHT           a figure HEIGHT texels high; the boxes after it are placed in it
//   box X Y W H LABEL       a labelled box at X, Y (from the figure's corner) of W x H
//   caption TEXT            the figure's caption under it (ends the figure)
// The column runs from 80 to 944; whatever would reach below 1340 (the folio's band) is refused,
// so a page never loses its end to the edge.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text_picture.h"

namespace {

using Prelk::Tools::Picture;

constexpr int kWidth = 1024;
constexpr int kHeight = 1440;
constexpr int kLeft = 80;
constexpr int kColumn = 864;
constexpr int kBottom = 1340;
constexpr int kPaper = 14;  // greys, 0 black to 15 white
constexpr int kInk = 2;
constexpr int kBoxFill = 5;
constexpr const char* kFont = "dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "dejavu/DejaVuSans-Bold.ttf";
// Words in scripts the sans face lacks (the cover's language names) take the fallback face.
constexpr const char* kFallback = "droid/DroidSansFallbackFull.ttf";

uint32_t Grey(int g) {
    const uint32_t v = static_cast<uint32_t>(g) * 17;
    return 0xFF000000u | v << 16 | v << 8 | v;
}

void FillRect(Picture* p, int x, int y, int w, int h, int grey) {
    for (int row = std::max(0, y); row < std::min(kHeight, y + h); ++row)
        for (int col = std::max(0, x); col < std::min(kWidth, x + w); ++col)
            p->pixels[static_cast<size_t>(row) * kWidth + static_cast<size_t>(col)] = Grey(grey);
}

class PageWriter {
public:
    explicit PageWriter(Picture* picture) : picture_(picture) {}

    // The face for a line: the sans face unless a letter is missing from it.
    std::string FaceFor(const std::string& utf8, const std::string& face) {
        std::string error;
        auto sans = Prelk::Tools::ToolFont(face, &error);
        if (!sans) return face;
        for (char32_t c : Prelk::GFxKit::DecodeUtf16(Prelk::GFxKit::Utf8ToUtf16(utf8), 4096))
            if (c > ' ' && sans->GlyphIndex(c) == 0) return kFallback;
        return face;
    }

    float Width(const std::string& utf8, const std::string& face, float size) {
        std::string error;
        auto f = Prelk::Tools::ToolFont(face, &error);
        if (!f) return 0;
        float width = 0;
        uint32_t previous = 0;
        for (char32_t c : Prelk::GFxKit::DecodeUtf16(Prelk::GFxKit::Utf8ToUtf16(utf8), 4096)) {
            const uint32_t g = f->GlyphIndex(c);
            width += (f->Advance(g) + f->Kerning(previous, g)) * size;
            previous = g;
        }
        return width;
    }

    bool Line(int x, int y, int w, int h, float size, int grey, const std::string& align,
              const std::string& face, const std::string& text, std::string* error) {
        if (y + h > kBottom) {
            *error = "the page runs below its last line at: " + text;
            return false;
        }
        return Prelk::Tools::DrawPictureText(picture_, x, y, w, h, size, grey, align,
                                             FaceFor(text, face), text, false, error);
    }

    // Words laid out in lines no wider than `width`.
    std::vector<std::string> Wrap(const std::string& text, const std::string& face, float size,
                                  int width) {
        std::vector<std::string> lines;
        std::istringstream words(text);
        std::string word, line;
        while (words >> word) {
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && Width(longer, face, size) > static_cast<float>(width)) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    }

    bool Paragraph(const std::string& text, std::string* error) {
        for (const std::string& line : Wrap(text, kFont, 32, kColumn)) {
            if (!Line(kLeft, y_, kColumn, 44, 32, kInk, "left", kFont, line, error)) return false;
            y_ += 44;
        }
        y_ += 22;
        return true;
    }

    bool Heading(const std::string& text, std::string* error) {
        if (!Line(kLeft, 70, kColumn, 90, 64, kInk, "left", kBold, text, error)) return false;
        FillRect(picture_, kLeft, 172, kColumn, 4, kInk);
        y_ = std::max(y_, 210);
        return true;
    }

    bool Centered(float size, const std::string& text, std::string* error) {
        const int h = static_cast<int>(size * 1.4f);
        if (!Line(kLeft, y_, kColumn, h, size, kInk, "center", kFont, text, error)) return false;
        y_ += h + 10;
        return true;
    }

    // A table of cells split at '|', the first row a header in bold, ruled between rows.
    bool Table(const std::vector<std::vector<std::string>>& rows, std::string* error) {
        if (rows.empty() || rows[0].empty()) {
            *error = "the key table is empty";
            return false;
        }
        const int columns = static_cast<int>(rows[0].size());
        const int cell = kColumn / columns;
        constexpr int kRow = 40;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (y_ + kRow > kBottom) {
                *error = "the key table runs below the page's last line";
                return false;
            }
            if (r == 0) FillRect(picture_, kLeft, y_, kColumn, kRow, 12);
            for (int c = 0; c < columns && c < static_cast<int>(rows[r].size()); ++c) {
                const std::string& text = rows[r][static_cast<size_t>(c)];
                if (text.empty()) continue;
                const char* face = r == 0 ? kBold : kFont;
                if (!Line(kLeft + c * cell + 8, y_, cell - 16, kRow, 22, kInk, "left", face, text,
                          error))
                    return false;
            }
            y_ += kRow;
            FillRect(picture_, kLeft, y_ - 2, kColumn, 2, 9);
        }
        y_ += 26;
        return true;
    }

    bool Figure(int height, std::string* error) {
        if (y_ + height > kBottom) {
            *error = "the figure runs below the page's last line";
            return false;
        }
        figureTop_ = y_;
        y_ += height + 12;
        return true;
    }

    bool Box(int x, int y, int w, int h, const std::string& label, std::string* error) {
        if (figureTop_ < 0) {
            *error = "a box outside a figure: " + label;
            return false;
        }
        const int top = figureTop_ + y;
        if (x < 0 || w <= 4 || h <= 4 || x + w > kColumn || top + h > y_ - 12) {
            *error = "the box leaves its figure: " + label;
            return false;
        }
        FillRect(picture_, kLeft + x, top, w, h, kInk);
        FillRect(picture_, kLeft + x + 3, top + 3, w - 6, h - 6, kBoxFill);
        return Line(kLeft + x + 6, top, w - 12, h, 28, 15, "center", kFont, label, error);
    }

    bool Caption(const std::string& text, std::string* error) {
        figureTop_ = -1;
        if (!Line(kLeft, y_, kColumn, 40, 26, 6, "center", kFont, text, error)) return false;
        y_ += 62;
        return true;
    }

    void Space(int n) { y_ += n; }

    bool Folio(const std::string& text, std::string* error) {
        return Prelk::Tools::DrawPictureText(picture_, 0, 1370, kWidth, 40, 26, 6, "center",
                                             kFont, text, false, error);
    }

private:
    Picture* picture_;
    int y_ = 120;
    int figureTop_ = -1;
};

// README's first table (lines starting with '|'), its rule line left out.
std::vector<std::vector<std::string>> ReadmeTable(const std::string& readme) {
    std::vector<std::vector<std::string>> rows;
    bool inTable = false;
    for (const std::string& line : Prelk::Tools::Lines(readme)) {
        if (line.empty() || line[0] != '|') {
            if (inTable) break;
            continue;
        }
        inTable = true;
        if (line.rfind("|---", 0) == 0) continue;
        std::vector<std::string> cells;
        size_t at = 1;
        while (at < line.size()) {
            size_t end = line.find('|', at);
            if (end == std::string::npos) break;
            std::string cell = line.substr(at, end - at);
            const size_t first = cell.find_first_not_of(' ');
            const size_t last = cell.find_last_not_of(' ');
            cell = first == std::string::npos ? "" : cell.substr(first, last - first + 1);
            // The table's escaped backslash is one key.
            for (size_t i = cell.find("\\\\"); i != std::string::npos; i = cell.find("\\\\", i + 1))
                cell.erase(i, 1);
            cells.push_back(cell);
            at = end + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

bool Substitute(std::string* line, const std::map<std::string, std::string>& values,
                std::string* error) {
    for (size_t at = line->find('@'); at != std::string::npos; at = line->find('@', at)) {
        const size_t end = line->find('@', at + 1);
        if (end == std::string::npos) break;
        const std::string name = line->substr(at + 1, end - at - 1);
        const auto it = values.find(name);
        if (it == values.end()) {
            *error = "no value for @" + name + "@";
            return false;
        }
        line->replace(at, end - at + 1, it->second);
        at += it->second.size();
    }
    return true;
}

bool DrawPage(const std::string& source, const std::map<std::string, std::string>& values,
              const std::string& readme, const std::string& folio, Picture* picture,
              std::string* error) {
    picture->width = kWidth;
    picture->height = kHeight;
    picture->pixels.assign(size_t{kWidth} * kHeight, Grey(kPaper));
    PageWriter page(picture);
    int number = 0;
    for (std::string line : Prelk::Tools::Lines(source)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        if (!Substitute(&line, values, error)) return false;
        std::istringstream in(line);
        std::string word, rest;
        in >> word;
        bool ok = false;
        if (word == "heading" || word == "text" || word == "caption") {
            std::getline(in >> std::ws, rest);
            ok = !rest.empty() && (word == "heading"   ? page.Heading(rest, error)
                                   : word == "text"    ? page.Paragraph(rest, error)
                                                       : page.Caption(rest, error));
        } else if (word == "center") {
            float size = 0;
            ok = static_cast<bool>(in >> size) && size >= 8 && size <= 200;
            std::getline(in >> std::ws, rest);
            ok = ok && !rest.empty() && page.Centered(size, rest, error);
        } else if (word == "space") {
            int n = 0;
            ok = static_cast<bool>(in >> n) && n > 0 && n < kHeight;
            if (ok) page.Space(n);
        } else if (word == "keys") {
            int first = 0, last = 0;
            ok = static_cast<bool>(in >> first >> last) && first >= 0 && last >= first;
            if (ok) {
                std::vector<std::vector<std::string>> rows;
                for (const auto& row : ReadmeTable(readme)) {
                    if (static_cast<int>(row.size()) <= last) {
                        *error = "README's key table has no column " + std::to_string(last);
                        return false;
                    }
                    std::vector<std::string> cells(row.begin() + first, row.begin() + last + 1);
                    // A row the other columns fill alone has nothing here.
                    bool empty = true;
                    for (const std::string& cell : cells) empty = empty && cell.empty();
                    if (!empty) rows.push_back(std::move(cells));
                }
                ok = page.Table(rows, error);
            }
        } else if (word == "figure") {
            int height = 0;
            ok = static_cast<bool>(in >> height) && height > 0 && page.Figure(height, error);
        } else if (word == "box") {
            int x = 0, y = 0, w = 0, h = 0;
            ok = static_cast<bool>(in >> x >> y >> w >> h);
            std::getline(in >> std::ws, rest);
            ok = ok && !rest.empty() && page.Box(x, y, w, h, rest, error);
        }
        if (!ok) {
            if (error->empty()) *error = "line " + std::to_string(number) + " does not read: " + line;
            return false;
        }
    }
    return folio.empty() || page.Folio(folio, error);
}

bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::map<std::string, std::string> values;
    std::string readmePath, folio;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--set" || arg == "--readme" || arg == "--folio") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--readme") {
                readmePath = value;
            } else if (arg == "--folio") {
                folio = value;
            } else {
                const size_t eq = value.find('=');
                if (eq == std::string::npos || eq == 0) {
                    std::fprintf(stderr, "page_make: --set wants NAME=VALUE, not %s\n", value.c_str());
                    return 2;
                }
                values[value.substr(0, eq)] = value.substr(eq + 1);
            }
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr,
                     "usage: page_make <page.txt> <output.dds> [--set NAME=VALUE]... "
                     "[--readme README.md] [--folio TEXT]\n");
        return 2;
    }
    std::string source, readme;
    if (!ReadFile(files[0], &source)) {
        std::fprintf(stderr, "page_make: cannot read %s\n", files[0].c_str());
        return 1;
    }
    if (!readmePath.empty() && !ReadFile(readmePath, &readme)) {
        std::fprintf(stderr, "page_make: cannot read %s\n", readmePath.c_str());
        return 1;
    }
    Picture picture;
    std::string error;
    if (!DrawPage(source, values, readme, folio, &picture, &error)) {
        std::fprintf(stderr, "page_make: %s: %s\n", files[0].c_str(), error.c_str());
        return 1;
    }
    std::ofstream out(files[1], std::ios::binary);
    const std::string dds = Prelk::Tools::PictureDds(picture);
    out.write(dds.data(), static_cast<std::streamsize>(dds.size()));
    if (!out) {
        std::fprintf(stderr, "page_make: cannot write %s\n", files[1].c_str());
        return 1;
    }
    return 0;
}
