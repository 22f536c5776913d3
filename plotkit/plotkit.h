// Our own plotting kit: the procedural drawing interface through which every screen,
// menu, message, figure and EPS file of the program is drawn. Keywords are matched on
// their first four characters, case-insensitively; page coordinates are in 0.1 mm
// units with the origin at the upper left and y downwards.
#pragma once

#include <exception>
#include <string_view>

namespace plotkit {

// Thrown out of csrpos when the user closes the window: the program ends as
// "Exit RCS menu" would.
struct WindowClosed : std::exception {
    const char* what() const noexcept override { return "window closed"; }
};

// ---- Output device and page ----------------------------------------------------
void metafl(const char* device);  // "XWIN", "CONS" (the program window), "EPS"
void window(int x, int y, int w, int h);
void setpag(const char* page);  // "DA4L", "DA3P"
void scrmod(const char* mode);  // "REVERS": light screen
void winmod(const char* mode);  // "NONE"
void csrmod(const char* mode, const char* kind);  // "READ", "POS"
void setvlt(const char* table);  // "VGA"
void simplx();
void psfont(const char* name);
void setfil(std::string_view file);
void disini();
void disfin();
void erase();
void sendbf();

// ---- Axis systems ---------------------------------------------------------------
void axspos(int nx, int ny);
void axslen(int nl, int nh);
void axsscl(const char* scale, const char* axes);  // "LOG" / "LIN"; axes "X", "Y", "XY"
void neglog(double eps);
void graf(double xa, double xe, double xor_, double xstp, double ya, double ye, double yor, double ystp);
void endgrf();
void labels(const char* kind, const char* axes);  // "NONE", "FLOAT"
void labdig(int digits, const char* axes);
void ticks(int n, const char* axes);
void ticpos(const char* pos, const char* axes);  // "REVERS"
void name(std::string_view text, const char* axis);
void hname(int h);
void grid(int ix, int iy);

// ---- Drawing ----------------------------------------------------------------------
void curve(const double* x, const double* y, int n);
void rline(double x1, double y1, double x2, double y2);
void rlarea(const double* x, const double* y, int n);
void shdcrv(const double* x1, const double* y1, int n1, const double* x2, const double* y2, int n2);
void line(int nx1, int ny1, int nx2, int ny2);
void areaf(const int* nx, const int* ny, int n);
void messag(std::string_view text, int nx, int ny);
void setclr(int colour);
void linwid(int width);
void lintyp(int type);
void shdpat(long pattern);
void height(int h);

// ---- Input ------------------------------------------------------------------------
// Waits for a key or mouse button; stores the page position, returns the code:
// 5 left, 6 right, 13 Enter, 27 Escape, 1..4 arrows, otherwise the character.
int csrpos(int& nx, int& ny);

}  // namespace plotkit
