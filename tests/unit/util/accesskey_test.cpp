// Access keys of menu labels and the labels of one menu that share one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/accesskey.h"

// A doubled ampersand is a literal one, and the search ends at a tab. The key is the letter after
// the first single ampersand, in lower case; a trailing ampersand gives none.
TEST(AccessKey, LetterAfterTheFirstSingleAmpersand) {
    struct Case {
        const char* label;
        char key;  // 0: none
    };
    const Case cases[] = {
        {"&Print...", 'p'},
        {"Print Pre&view...", 'v'},
        {"Save as P&DF...", 'd'},
        {"Load Parameters...", 0},
        {"Drag && Drop", 0},        // an ampersand shown as such
        {"Fish && &Chips", 'c'},
        {"&&&Quit", 'q'},
        {"Trailing&", 0},
        {"&Print...\tCtrl+P", 'p'},
        {"Print\tAlt+&X", 0},       // the shortcut is no part of the label
        {"&One &Two", 'o'},         // only the first counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccessKey(wxString::FromUTF8(c.label)), wxUniChar(c.key)) << c.label;
    // A non-ASCII character before the ampersand, given as UTF-8, does not shift the key.
    EXPECT_EQ(AccessKey(wxString::FromUTF8("\xC3\x9C&ber...")), wxUniChar('b'));
}

// Keys are compared without case, so "&File" and "&fit" clash while "Fi&le" does not. Labels
// without a key never clash.
TEST(AccessKey, ClashesOfOneMenuInTheirOrder) {
    // Each clash is rendered as "key first | second" so whole lists compare at once.
    auto clashes = [](const std::vector<wxString>& labels) {
        std::vector<std::string> found;
        for (const AccessKeyClash& c : FindAccessKeyClashes(labels))
            found.push_back(std::string(1, static_cast<char>(c.key.GetValue())) + " " + c.first.utf8_string() + " | " +
                            c.second.utf8_string());
        return found;
    };
    EXPECT_EQ(clashes({"&Drucken...", "Druck&vorschau...", "Als P&DF speichern...", "&Seite einrichten...",
                       "&Beenden"}),
              std::vector<std::string>{"d &Drucken... | Als P&DF speichern..."});
    EXPECT_EQ(clashes({"&Drucken...", "Druck&vorschau...", "Als &PDF speichern...", "&Seite einrichten..."}),
              std::vector<std::string>{});
    EXPECT_EQ(clashes({"&File", "Fi&le", "&fit"}), std::vector<std::string>{"f &File | &fit"});
    // Three labels with key 'a' give every pair, in label order: first-second, first-fourth,
    // second-fourth.
    EXPECT_EQ(clashes({"&a", "&A", "b", "&a"}), (std::vector<std::string>{"a &a | &A", "a &a | &a", "a &A | &a"}));
}
