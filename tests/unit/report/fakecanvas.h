/*
 * Stands in for a report canvas in tests. Text is ten pixels per character, and the logo size is
 * whatever the test puts in logo. Each page start, text, line or logo call appends one formatted
 * string to calls, so a test can compare the whole drawing sequence as a list of strings.
 */
#pragma once

#include <string>
#include <vector>

#include "report/layout.h"

// A canvas whose every character is 10 pixels wide and which records what
// is drawn, one line of text per call.
class FakeCanvas : public Report::Canvas {
public:
    static constexpr int kCharWidth = 10;

    void SetFontHeight(int pixels) override { font = pixels; }
    int TextWidth(const wxString& text) override { return static_cast<int>(text.length()) * kCharWidth; }
    void DrawText(const wxString& text, int x, int y) override {
        // Each text record carries the font height last set through SetFontHeight, which is 0
        // until the first call.
        calls.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(font) + "px " +
                        text.utf8_string());
    }
    void DrawLine(int x1, int y1, int x2, int y2) override {
        calls.push_back("line " + std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
                        std::to_string(y2));
    }
    void BeginPage(int penWidth) override { calls.push_back("page pen " + std::to_string(penWidth)); }
    Report::LogoSize Logo() override { return logo; }
    void DrawLogo(int right, int top, double scale) override {
        calls.push_back("logo " + std::to_string(right) + "," + std::to_string(top) + " x" + std::to_string(scale));
    }

    Report::LogoSize logo{100, 50};
    int font = 0;
    std::vector<std::string> calls;
};
