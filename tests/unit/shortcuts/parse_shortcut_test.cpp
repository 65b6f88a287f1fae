/*
 * Feeds shortcut texts to parse_shortcut and compares either the canonical text of the result or
 * the exact error message, with the cases held in tables. Results are compared through
 * host::shortcut_text, so two spellings count as the same shortcut when they render to the same
 * text. The last test ties the list of key names to X key symbols and to the canonical spelling.
 */
#include "shortcuts/parse_shortcut.h"

#include <gtest/gtest.h>

#include <string>

#include "host/x11/x11_keysyms.h"
#include "shortcuts/key_names.h"

namespace tarn::shortcuts {
namespace {

struct Valid {
    std::string text;
    std::string combination;  // canonical text of the parsed shortcut
};

TEST(ParseShortcutTest, AcceptsTheGrammarInAllItsSpellings) {
    // The canonical text has a modifier order of its own: "shift+ctrl+a" gives "ctrl+shift+a", and
    // "command+shift+x" gives "shift+super+x". A repeated modifier collapses into one. Since '+'
    // separates the tokens, the plus key is written as a word and stays "plus", while "minus"
    // becomes "-".
    const Valid cases[] = {
        {"ctrl+shift+a", "ctrl+shift+a"},
        {"shift+ctrl+a", "ctrl+shift+a"},
        {"control+shift+a", "ctrl+shift+a"},
        {"  Ctrl + Shift + A  ", "ctrl+shift+a"},
        {"ctrl+ctrl+a", "ctrl+a"},
        {"printscreen", "printscreen"},
        {"alt+printscreen", "alt+printscreen"},
        {"option+a", "alt+a"},
        {"command+shift+x", "shift+super+x"},
        {"cmd+a", "super+a"},
        {"super+a", "super+a"},
        {"cmdorctrl+a", "ctrl+a"},
        {"cmdorcontrol+a", "ctrl+a"},
        {"commandorctrl+a", "ctrl+a"},
        {"CommandOrControl+a", "ctrl+a"},
        {"ctrl+5", "ctrl+5"},
        {"shift+!", "shift+!"},
        {"ctrl+space", "ctrl+space"},
        {"f5", "f5"},
        {"ctrl+f24", "ctrl+f24"},
        {"home", "home"},
        {"ctrl+left", "ctrl+left"},
        {"super+arrowleft", "super+left"},
        {"down", "down"},
        {"ctrl+pagedown", "ctrl+pagedown"},
        {"capslock", "capslock"},
        {"ctrl+esc", "ctrl+escape"},
        {"alt+return", "alt+enter"},
        {"ctrl+minus", "ctrl+-"},
        {"ctrl+plus", "ctrl+plus"},
    };
    for (const auto& [text, combination] : cases) {
        auto parsed = parse_shortcut(text);
        // A rejected text ends the test here, because the next line dereferences the result.
        ASSERT_TRUE(parsed) << text << ": " << parsed.error();
        EXPECT_EQ(host::shortcut_text(*parsed), combination) << text;
    }
}

struct Invalid {
    std::string text;
    std::string error;
};

TEST(ParseShortcutTest, RejectsEveryFaultWithItsText) {
    // Messages are compared whole, so rewording one in the parser breaks its row. In the last row
    // the alias is replaced inside a longer token: "command" becomes "cmd", and 'cmdx' is then
    // looked up and not found.
    const Invalid cases[] = {
        {"", "Shortcut is empty"},
        {" \t ", "Shortcut is empty"},
        {"ctrl+", "Invalid shortcut 'ctrl+': empty key name"},
        {"ctrl++a", "Invalid shortcut 'ctrl++a': empty key name"},
        {"+a", "Invalid shortcut '+a': empty key name"},
        {"ctrl+a+b", "Invalid shortcut 'ctrl+a+b': unexpected 'b' after the main key 'a'"},
        {"a+ctrl", "Invalid shortcut 'a+ctrl': unexpected 'ctrl' after the main key 'a'"},
        {"ctrl+shift", "Invalid shortcut 'ctrl+shift': no main key after the modifiers"},
        {"Option", "Invalid shortcut 'Option': no main key after the modifiers"},
        {"ctrl+foo", "Invalid shortcut 'ctrl+foo': unknown key 'foo'"},
        {"meta+a", "Invalid shortcut 'meta+a': unknown key 'meta'"},
        {"ctrl+f25", "Invalid shortcut 'ctrl+f25': unknown key 'f25'"},
        // The text as received, the token as the parser saw it.
        {" Ctrl+Page Down", "Invalid shortcut ' Ctrl+Page Down': unknown key 'page down'"},
        {"commandx", "Invalid shortcut 'commandx': unknown key 'cmdx'"},
    };
    for (const auto& [text, error] : cases) {
        auto parsed = parse_shortcut(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error(), error) << text;
    }
}

TEST(ParseShortcutTest, EveryKeyNameHasAnXKeySymbol) {
    for (const std::string& name : key_names()) {
        EXPECT_TRUE(host::x11::keysym_for_key(name)) << name;
        // Listed names must already be canonical. An alias that maps to another name would fail
        // here.
        EXPECT_EQ(canonical_key_name(name), name);
    }
    // Shows that the lookup can fail, without which the loop above would prove nothing.
    EXPECT_FALSE(host::x11::keysym_for_key("nosuchkey"));
}

}  // namespace
}  // namespace tarn::shortcuts
