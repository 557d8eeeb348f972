// make_bitmaps: draws the dialogs' bitmaps and writes them as XPM sources into a directory
// (ui/res by default). The XPM files are compiled into the program as they are. With --icons
// it draws the program's icon in the desktop's sizes instead, as PNG files in the layout of an
// icon theme (<dir>/<n>x<n>/apps/<name>.png), for installing.
//
//   make_bitmaps [output directory]
//   make_bitmaps --icons <directory> <icon name>
//
// Every picture is drawn from code here, pixel by pixel, so it can be changed and redrawn.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    int r, g, b;
    bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A picture with an optional transparent colour ("None" in the XPM).
class CCanvas {
public:
    CCanvas(int w, int h, Rgb fill) : width(w), height(h), pixels(w * h, fill), transparent(w * h, false) {}

    void Set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        pixels[y * width + x] = c;
        transparent[y * width + x] = false;
    }
    void Clear(int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        transparent[y * width + x] = true;
    }
    // A line with both ends drawn (integer steps, no smoothing: the pictures keep few colours).
    void Line(int x0, int y0, int x1, int y1, Rgb c) {
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Set(x0, y0, c);
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x0 += sx; }
            if (e2 <= dx) { err += dx; y0 += sy; }
        }
    }

    // A line drawn with a round pen of the given width (1: the plain line).
    void ThickLine(int x0, int y0, int x1, int y1, Rgb c, int width) {
        const int r = width / 2;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r) Line(x0 + dx, y0 + dy, x1 + dx, y1 + dy, c);
    }

    bool Write(const std::string& path, const std::string& name, size_t maxColours) const {
        std::map<Rgb, int> index;
        for (int i = 0; i < width * height; ++i)
            if (!transparent[i]) index.emplace(pixels[i], 0);
        bool hasNone = std::find(transparent.begin(), transparent.end(), true) != transparent.end();
        size_t colours = index.size() + (hasNone ? 1 : 0);
        if (colours > maxColours) {
            std::fprintf(stderr, "make_bitmaps: %s has %zu colours, at most %zu allowed\n", name.c_str(), colours,
                         maxColours);
            return false;
        }
        const std::string symbols = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+@$%&*=-;:>,<";
        const int perPixel = colours <= symbols.size() ? 1 : 2;
        auto code = [&](int n) {
            if (perPixel == 1) return std::string(1, symbols[n]);
            return std::string(1, symbols[n / symbols.size()]) + symbols[n % symbols.size()];
        };
        int n = 0;
        std::string none;
        if (hasNone) none = code(n++);
        for (auto& [colour, i] : index) i = n++;

        std::ofstream out(path, std::ios::trunc);
        out << "/* XPM */\n/* Drawn by tools/make_bitmaps.cpp; do not edit, run the tool. */\n";
        out << "static const char* const " << name << "[] = {\n";
        out << "\"" << width << " " << height << " " << colours << " " << perPixel << "\",\n";
        if (hasNone) out << "\"" << none << " c None\",\n";
        for (auto& [colour, i] : index) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "#%02X%02X%02X", colour.r, colour.g, colour.b);
            out << "\"" << code(i) << " c " << hex << "\",\n";
        }
        for (int y = 0; y < height; ++y) {
            out << "\"";
            for (int x = 0; x < width; ++x) {
                int i = y * width + x;
                out << (transparent[i] ? none : code(index.at(pixels[i])));
            }
            out << "\"" << (y + 1 < height ? "," : "") << "\n";
        }
        out << "};\n";
        return bool(out);
    }

    int width, height;
    std::vector<Rgb> pixels;
    std::vector<bool> transparent;
};

// PNG output, uncompressed (stored deflate blocks): the icons are small, and no image library
// is needed to write them.
class CPngWriter {
public:
    static bool Write(const std::string& path, const CCanvas& c) {
        std::string raw;
        for (int y = 0; y < c.height; ++y) {
            raw += '\0';  // no filter
            for (int x = 0; x < c.width; ++x) {
                int i = y * c.width + x;
                const Rgb& p = c.pixels[i];
                raw += char(p.r);
                raw += char(p.g);
                raw += char(p.b);
                raw += char(c.transparent[i] ? 0 : 255);
            }
        }
        std::string header;
        Put32(header, c.width);
        Put32(header, c.height);
        header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << std::string("\x89PNG\r\n\x1a\n", 8) << Chunk("IHDR", header) << Chunk("IDAT", Zlib(raw))
            << Chunk("IEND", "");
        return bool(out);
    }

private:
    static void Put32(std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
    }
    static uint32_t Crc(const std::string& s) {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char b : s) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        return ~crc;
    }
    static std::string Chunk(const char* type, const std::string& data) {
        std::string out;
        Put32(out, uint32_t(data.size()));
        std::string body = std::string(type) + data;
        out += body;
        Put32(out, Crc(body));
        return out;
    }
    static std::string Zlib(const std::string& raw) {
        std::string out("\x78\x01", 2);
        size_t at = 0;
        do {
            size_t n = std::min<size_t>(raw.size() - at, 65535);
            bool last = at + n == raw.size();
            out += char(last ? 1 : 0);
            out += char(n & 0xFF);
            out += char(n >> 8);
            out += char(~n & 0xFF);
            out += char((~n >> 8) & 0xFF);
            out.append(raw, at, n);
            at += n;
        } while (at < raw.size());
        uint32_t a = 1, b = 0;
        for (unsigned char ch : raw) {
            a = (a + ch) % 65521;
            b = (b + a) % 65521;
        }
        Put32(out, (b << 16) | a);
        return out;
    }
};

// The three key colours the dial control recolours.
constexpr Rgb kKeyGreen{0, 255, 0};
constexpr Rgb kKeyWhite{255, 255, 255};
constexpr Rgb kKeyGray{128, 128, 128};

// 50 x 50 dial face: green ground, a sunken ring (shadow upper left, light lower right) of
// radius 23 around the needle centre (24, 24), and a tick every 45 degrees inside it.
CCanvas DrawDialFace() {
    CCanvas c(50, 50, kKeyGreen);
    const double cx = 24, cy = 24;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            double dx = x - cx, dy = cy - y;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d < 21.6 || d >= 24.0) continue;
            // Light falls from the upper left: the upper-left half of a recess is in shadow.
            double a = std::atan2(dy, dx) * 180.0 / kPi;
            bool upperLeft = a > 45.0 || a < -135.0;
            c.Set(x, y, upperLeft ? kKeyGray : kKeyWhite);
        }
    }
    for (int k = 0; k < 8; ++k) {
        double a = k * 45.0 * kPi / 180.0;
        int x0 = int(std::lround(cx + std::cos(a) * 16.5)), y0 = int(std::lround(cy - std::sin(a) * 16.5));
        int x1 = int(std::lround(cx + std::cos(a) * 20.0)), y1 = int(std::lround(cy - std::sin(a) * 20.0));
        c.Line(x0, y0, x1, y1, kKeyGray);
    }
    return c;
}

// 29 x 12 raised slider thumb with a groove down the middle.
CCanvas DrawSliderThumb() {
    const Rgb face{192, 192, 192}, white{255, 255, 255}, black{0, 0, 0}, shadow{128, 128, 128};
    CCanvas c(29, 12, face);
    for (int x = 0; x < 29; ++x) {
        c.Set(x, 0, white);
        c.Set(x, 10, shadow);
        c.Set(x, 11, black);
    }
    for (int y = 0; y < 12; ++y) {
        c.Set(0, y, white);
        c.Set(27, y, shadow);
        c.Set(28, y, black);
    }
    c.Set(27, 0, white);
    c.Set(28, 0, black);
    c.Set(0, 11, black);
    c.Set(0, 10, white);
    for (int y = 2; y <= 8; ++y) {
        c.Set(13, y, shadow);
        c.Set(14, y, white);
    }
    return c;
}

Rgb Shade(Rgb base, double light) {
    auto q = [&](int v) {
        int s = int(std::lround(v * light));
        s = std::clamp(s, 0, 250);  // never pure white: white is the picture's transparent colour
        return (s / 6) * 6;         // few levels keep the picture within 256 colours
    };
    return {q(base.r), q(base.g), q(base.b)};
}

// Land on the globe, as blobs in longitude / latitude (degrees): a rough Europe and Africa
// facing the viewer, the edge of the Americas on the left.
bool IsLand(double lon, double lat) {
    struct Blob { double lon, lat, rx, ry; };
    constexpr Blob kBlobs[] = {
        {15, 48, 22, 9},    // Europe
        {40, 52, 28, 10},   // Russia's west
        {18, 8, 18, 19},    // Africa's north
        {25, -10, 12, 16},  // Africa's south
        {48, 22, 9, 9},     // Arabia
        {-62, 40, 16, 13},  // North America's east
        {-58, -12, 12, 20}, // South America
        {-40, 70, 12, 7},   // Greenland
    };
    for (const Blob& b : kBlobs) {
        double u = (lon - b.lon) / b.rx, v = (lat - b.lat) / b.ry;
        // A little wobble on the coast so the blobs do not look like ellipses.
        double wobble = 0.10 * std::sin(lon * 0.31 + lat * 0.23) + 0.06 * std::cos(lat * 0.47 - lon * 0.13);
        if (u * u + v * v < 1.0 + wobble) return true;
    }
    return false;
}

// 32 x 32 globe on white, lit from the upper left.
CCanvas DrawGlobe() {
    const Rgb white{255, 255, 255};
    const Rgb ocean{40, 100, 215}, land{50, 170, 60}, rim{16, 40, 110};
    CCanvas c(32, 32, white);
    const double r = 14.6;
    const double lx = -0.5, ly = 0.6, lz = 0.62;  // light direction (normalised below)
    const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            double nx = (x + 0.5 - 16.0) / r;
            double ny = (16.0 - (y + 0.5)) / r;
            double d2 = nx * nx + ny * ny;
            if (d2 >= 1.0) continue;
            if (d2 > 0.86) {
                c.Set(x, y, rim);
                continue;
            }
            double nz = std::sqrt(1.0 - d2);
            double lat = std::asin(ny) * 180.0 / kPi;
            double lon = std::atan2(nx, nz) * 180.0 / kPi + 10.0;
            double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ln);
            double light = 0.40 + 0.72 * diffuse;
            Rgb base = IsLand(lon, lat) ? land : ocean;
            if (std::fabs(lat) > 74) base = {205, 215, 230};  // polar caps
            // A soft glint towards the light, blended into the surface colour.
            double glint = std::pow(diffuse, 24.0) * 0.55;
            Rgb lit{int(base.r + (255 - base.r) * glint), int(base.g + (255 - base.g) * glint),
                    int(base.b + (255 - base.b) * glint)};
            Rgb shaded = Shade(lit, light);
            c.Set(x, y, shaded);
        }
    }
    return c;
}

// The program icon: a round clock-chip gauge with its needle, on a transparent ground.
CCanvas DrawIcon(int size) {
    const Rgb bezel{64, 64, 72}, face{236, 234, 226}, tick{40, 40, 40}, needle{0, 0, 230}, hub{20, 20, 20};
    const Rgb red{200, 30, 30}, bevel{150, 150, 160};
    CCanvas c(size, size, face);
    const double s = size / 32.0;
    const double cx = size / 2.0 - 0.5, cy = size / 2.0 - 0.5;
    const double r = 15.2 * s;
    // The sizes the dialog uses keep their one-pixel lines; larger icons get a pen to scale.
    const int pen = size > 32 ? int(std::lround(s)) : 1;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double dx = x - cx, dy = y - cy;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d > r) c.Clear(x, y);
            else if (d > r - 1.6 * s) c.Set(x, y, bezel);
            else if (d > r - 2.6 * s) c.Set(x, y, (dx + dy < 0) ? bevel : bezel);
            else c.Set(x, y, face);
        }
    }
    // Scale from lower left round to lower right, the last part red (the overclock zone).
    for (int k = 0; k <= 8; ++k) {
        double deg = 225.0 - k * 33.75;
        double a = deg * kPi / 180.0;
        double r0 = (k % 2 ? 9.5 : 8.2) * s, r1 = 11.2 * s;
        c.ThickLine(int(std::lround(cx + std::cos(a) * r0)), int(std::lround(cy - std::sin(a) * r0)),
                    int(std::lround(cx + std::cos(a) * r1)), int(std::lround(cy - std::sin(a) * r1)),
                    k >= 7 ? red : tick, pen);
    }
    double a = 35.0 * kPi / 180.0;
    int tipX = int(std::lround(cx + std::cos(a) * 10.5 * s)), tipY = int(std::lround(cy - std::sin(a) * 10.5 * s));
    c.ThickLine(int(std::lround(cx)), int(std::lround(cy)), tipX, tipY, needle, pen);
    if (size >= 32) c.ThickLine(int(std::lround(cx)) + pen, int(std::lround(cy)), tipX + pen, tipY, needle, pen);
    const int hubRadius = std::max(1, pen);
    for (int dy = -hubRadius; dy <= hubRadius; ++dy)
        for (int dx = -hubRadius; dx <= hubRadius; ++dx)
            if (size >= 32 ? dx * dx + dy * dy <= 2 * hubRadius * hubRadius : (dx == 0 || dy == 0))
                c.Set(int(std::lround(cx)) + dx, int(std::lround(cy)) + dy, hub);
    return c;
}

}  // namespace

// The icon theme sizes the desktop asks for.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

int WriteIcons(const std::string& dir, const std::string& name) {
    for (int size : kIconSizes) {
        std::string folder = dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || !CPngWriter::Write(folder + "/" + name + ".png", DrawIcon(size))) {
            std::fprintf(stderr, "make_bitmaps: cannot write %s/%s.png\n", folder.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--icons") {
        if (argc != 4) {
            std::fputs("usage: make_bitmaps --icons <directory> <icon name>\n", stderr);
            return 2;
        }
        return WriteIcons(argv[2], argv[3]);
    }
    std::string dir = argc > 1 ? argv[1] : "ui/res";
    struct Output { const char* file; const char* symbol; CCanvas canvas; size_t maxColours; };
    const Output outputs[] = {
        {"dial_face.xpm", "dial_face_xpm", DrawDialFace(), 16},
        {"slider_thumb.xpm", "slider_thumb_xpm", DrawSliderThumb(), 16},
        {"globe.xpm", "globe_xpm", DrawGlobe(), 256},
        {"app_icon_32.xpm", "app_icon_32_xpm", DrawIcon(32), 256},
        {"app_icon_16.xpm", "app_icon_16_xpm", DrawIcon(16), 256},
    };
    for (const Output& o : outputs) {
        if (!o.canvas.Write(dir + "/" + o.file, o.symbol, o.maxColours)) {
            std::fprintf(stderr, "make_bitmaps: cannot write %s/%s\n", dir.c_str(), o.file);
            return 1;
        }
    }
    return 0;
}
