// Drives the selection dialog: the scripted actions in order, each producing
// the notifications the user's own input would; then --dump-dialog; then OK or
// Cancel. A message box that OK raises is printed, closed with its OK button,
// and followed by the control that has the focus; the dialog is then cancelled.
// Also the module's other message boxes, which no dialog of it owns.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "res/resource.h"
#include "sumhost.h"

#include <commctrl.h>

namespace {

constexpr int kPresets = IDC_PRESETS;
constexpr int kMessageBoxText = 0xFFFF;  // the text control of a system message box

std::string ClassOf(HWND w) {
    char cls[64] = {};
    ::GetClassNameA(w, cls, sizeof(cls));
    return cls;
}

std::string TextOf(HWND w) {
    const int n = static_cast<int>(::SendMessageA(w, WM_GETTEXTLENGTH, 0, 0));
    std::string text(static_cast<size_t>(n) + 1, '\0');
    const int got = static_cast<int>(
        ::SendMessageA(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0])));
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

bool IsAutoCheckBox(HWND w) {
    if (_stricmp(ClassOf(w).c_str(), "Button") != 0) return false;
    const LONG type = ::GetWindowLongA(w, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE;
}

// The user moves the focus to the control (click or tab) before acting on it.
void FocusControl(HWND dialog, HWND control) {
    ::SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

void Notify(HWND dialog, HWND control, int code) {
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(control), code),
                   reinterpret_cast<LPARAM>(control));
}

// The text a user reads for a control: its own for buttons and check boxes;
// for the fields and the two reflection boxes, the label placed just before
// it. The accelerator's '&' is dropped and blanks trimmed; links and the
// preset list have none.
std::string Label(HWND control) {
    const std::string cls = ClassOf(control);
    if (!_stricmp(cls.c_str(), "Static")) return "";  // a label names the next control, not itself
    std::string text = _stricmp(cls.c_str(), "Button") ? "" : TextOf(control);
    if (text.empty()) {
        HWND before = ::GetWindow(control, GW_HWNDPREV);
        if (before && !_stricmp(ClassOf(before).c_str(), "Static")) text = TextOf(before);
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && ++i == text.size()) break;
        out += text[i];
    }
    const size_t first = out.find_first_not_of(' ');
    return first == std::string::npos ? "" : out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// A label's first word names the control as well: "CRC32" for the box whose
// label goes on with the MPEG-2 parameters.
std::string ShortName(const std::string& label) { return label.substr(0, label.find(' ')); }

std::vector<HWND> Controls(HWND dialog);

HWND ControlNamed(HWND dialog, const std::string& name) {
    std::string names;
    for (HWND c : Controls(dialog)) {
        const std::string label = Label(c);
        if (label.empty()) continue;
        if (!_stricmp(label.c_str(), name.c_str()) || !_stricmp(ShortName(label).c_str(), name.c_str())) return c;
        names += (names.empty() ? "" : ", ") + ShortName(label);
    }
    Out("dialog-missing: %s", name.c_str());
    std::fprintf(stderr, "sumhost: the dialog has no control named %s; its names are %s\n", name.c_str(),
                 names.c_str());
    return nullptr;
}

HWND Control(HWND dialog, const ScriptAction& a) {
    if (!a.name.empty()) return ControlNamed(dialog, a.name);
    HWND c = ::GetDlgItem(dialog, a.id);
    if (!c) Out("dialog-missing: %d", a.id);
    return c;
}

void RunAction(HWND dialog, const ScriptAction& a) {
    switch (a.kind) {
    case ScriptAction::Set: {
        // Select everything and replace it, as typing over (or pasting into) the
        // field does: one EN_CHANGE, and ES_NUMBER does not filter a paste.
        HWND edit = Control(dialog, a);
        if (!edit) return;
        FocusControl(dialog, edit);
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
        ::SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(a.text.c_str()));
        break;
    }
    case ScriptAction::Check: {
        HWND box = Control(dialog, a);
        if (!box) return;
        const bool want = a.text == "1";
        const bool have = ::SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (want == have) return;  // a user would not click it
        FocusControl(dialog, box);
        ::SendMessageA(box, BM_SETCHECK, want ? BST_CHECKED : BST_UNCHECKED, 0);
        Notify(dialog, box, BN_CLICKED);
        break;
    }
    case ScriptAction::Preset: {
        HWND combo = ::GetDlgItem(dialog, kPresets);
        if (!combo) {
            Out("dialog-missing: %d", kPresets);
            return;
        }
        FocusControl(dialog, combo);
        ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(a.id), 0);
        Notify(dialog, combo, CBN_SELCHANGE);
        break;
    }
    case ScriptAction::Click: {
        HWND button = Control(dialog, a);
        if (!button) return;
        FocusControl(dialog, button);
        if (IsAutoCheckBox(button)) {
            const bool checked = ::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
            ::SendMessageA(button, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
        }
        // Posted: a button may end the dialog or raise a message box. What
        // follows acts on the state the click leaves, so it waits until the
        // dialog has taken the click (a sent message would be answered first).
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
        WaitPostedTaken(dialog, "the dialog to take a scripted click");
        break;
    }
    }
}

// Whether the dialog draws the edit in red: ask it for the edit's colours the
// way painting does and look at the text colour it leaves in the context.
bool IsDrawnRed(HWND dialog, HWND edit) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc) return false;
    ::SetTextColor(dc, RGB(1, 2, 3));
    ::SendMessageA(dialog, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit));
    const COLORREF color = ::GetTextColor(dc);
    ::DeleteDC(dc);
    return color == RGB(255, 0, 0);
}

BOOL CALLBACK CollectChild(HWND w, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
    return TRUE;
}

// The first window of the host's main thread that `owner` owns and whose class
// is `cls`: the check tooltip, or a message box the dialog raised.
struct OwnedSearch {
    HWND owner;
    const char* cls;
    HWND found;
};

BOOL CALLBACK FindOwned(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<OwnedSearch*>(lp);
    if (w != s->owner && ::GetWindow(w, GW_OWNER) == s->owner && !_stricmp(ClassOf(w).c_str(), s->cls)) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND FindOwnedWindow(HWND owner, const char* cls) {
    OwnedSearch s = {owner, cls, nullptr};
    ::EnumThreadWindows(g_main_thread, FindOwned, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// `dialog-check: LINE` per line of the check tooltip's text (the text each of
// its tools shows). Asked in 8-bit text, the tooltip gives at most 80 characters.
void DumpCheckTip(HWND dialog) {
    const HWND tip = FindOwnedWindow(dialog, TOOLTIPS_CLASSA);
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    if (!tip || !::SendMessageW(tip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) {
        Out("dialog-check: none");
        return;
    }
    wchar_t wide[1024] = {};
    tool.lpszText = wide;
    ::SendMessageW(tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
    std::string all;
    for (const wchar_t* p = wide; *p; ++p) all += *p < 128 ? static_cast<char>(*p) : '?';
    for (size_t pos = 0; pos <= all.size();) {
        size_t end = all.find("\r\n", pos);
        if (end == std::string::npos) end = all.size();
        Out("dialog-check: %s", all.substr(pos, end - pos).c_str());
        pos = end + 2;
    }
}

// The dialog's own controls in template order, without the combo box's parts.
std::vector<HWND> Controls(HWND dialog) {
    std::vector<HWND> children, out;
    ::EnumChildWindows(dialog, CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND c : children)
        if (::GetParent(c) == dialog) out.push_back(c);
    return out;
}

// `dialog: ID NAME=VALUE` (no NAME for a control without a label); the preset
// list's value is its row and, for a chosen row, the row's text.
void DumpDialog(HWND dialog) {
    std::vector<std::string> red;
    for (HWND c : Controls(dialog)) {
        const std::string cls = ClassOf(c);
        const std::string name = ShortName(Label(c));
        const std::string id = std::to_string(::GetDlgCtrlID(c)) + (name.empty() ? "" : " " + name);
        if (!_stricmp(cls.c_str(), "Edit")) {
            Out("dialog: %s=%s", id.c_str(), TextOf(c).c_str());
            if (IsDrawnRed(dialog, c)) red.push_back(id);
        } else if (!_stricmp(cls.c_str(), "Button")) {
            const LONG type = ::GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK;
            if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX)
                Out("dialog: %s=%s", id.c_str(),
                    ::SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED ? "checked" : "unchecked");
        } else if (!_stricmp(cls.c_str(), "ComboBox")) {
            const int row = static_cast<int>(::SendMessageA(c, CB_GETCURSEL, 0, 0));
            const LRESULT n = row < 0 ? CB_ERR : ::SendMessageA(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
            std::vector<char> text(n == CB_ERR ? 1 : static_cast<size_t>(n) + 1, '\0');
            if (n != CB_ERR)
                ::SendMessageA(c, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
            Out("dialog: %s=%d%s%s", id.c_str(), row, n == CB_ERR ? "" : " ", text.data());
        }
    }
    for (const std::string& id : red) Out("dialog-red: %s", id.c_str());
    DumpCheckTip(dialog);
}

HWND FindMessageBox(HWND dialog) { return FindOwnedWindow(dialog, "#32770"); }

// The control of `dialog` that has the focus, read once the dialog is the
// active window again; 0 when it does not get there in time. Without a window
// manager, closing the box can hand the X input focus to the root window, and
// Wine then makes its desktop the foreground window, even after the module has
// moved the focus: the dialog goes inactive, keeping the control it gives the
// focus back to when activated. A user clicks the dialog to go on; the host
// brings it to the front the same way.
int FocusOnceActive(HWND dialog) {
    GUITHREADINFO info = {};
    DWORD asked = 0;
    const bool active =
        WaitFor("the dialog to be active with the focus on one of its controls", kStateWaitMs, [&] {
            info = {};
            info.cbSize = sizeof(info);
            if (!::IsWindow(dialog) || !::GetGUIThreadInfo(g_main_thread, &info)) return true;
            if (info.hwndActive == dialog && info.hwndFocus && ::IsChild(dialog, info.hwndFocus)) return true;
            if (info.hwndActive != dialog && (!asked || ::GetTickCount() - asked >= 1000)) {
                asked = ::GetTickCount();
                ::SetForegroundWindow(dialog);
            }
            return false;
        });
    return active && info.hwndFocus && ::IsChild(dialog, info.hwndFocus) ? ::GetDlgCtrlID(info.hwndFocus) : 0;
}

// "TITLE: TEXT" of a message box, once it shows (its own loop runs, its text
// set), or of what is left of it.
std::string MessageBoxLine(HWND box) {
    WaitFor("the message box to show", kStateWaitMs, [&] { return !::IsWindow(box) || ::IsWindowVisible(box); });
    char text[1024] = {};
    ::GetDlgItemTextA(box, kMessageBoxText, text, sizeof(text));
    return TextOf(box) + ": " + text;
}

// The user presses the box's OK button.
void PressMessageBoxOk(HWND box) {
    HWND ok = ::GetDlgItem(box, IDOK);
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
    WaitFor("the message box to close", kStateWaitMs, [&] { return !::IsWindow(box); });
}

// A message box of the dialog, shown or still being set up.
void ReportMessageBox(HWND dialog, HWND box) {
    Out("dialog-error: %s", MessageBoxLine(box).c_str());
    PressMessageBoxOk(box);
    // The module moves the focus after the box has returned; a posted message
    // is taken only once the dialog's own loop runs again, after that.
    WaitPostedTaken(dialog, "the dialog to take up its own loop after the message box");
    Out("dialog-focus: %d", FocusOnceActive(dialog));
}

}  // namespace

void DriveSelectDialog(HWND dialog) {
    if (g_opts.mode == Options::Interactive) {
        support::PollUntil(
            INFINITE, [&] { return !::IsWindow(dialog); }, Progress);  // a person works it
        return;
    }
    for (const ScriptAction& a : g_opts.actions) {
        if (!::IsWindow(dialog)) return;
        if (HWND box = FindMessageBox(dialog)) ReportMessageBox(dialog, box);
        RunAction(dialog, a);
        Progress();
    }
    if (!::IsWindow(dialog) || !::IsWindowVisible(dialog)) {  // a scripted button ended it
        WaitFor("the selection dialog to close", kStateWaitMs, [&] { return !::IsWindow(dialog); });
        return;
    }
    if (HWND box = FindMessageBox(dialog)) {
        ReportMessageBox(dialog, box);
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        WaitFor("the selection dialog to close", kStateWaitMs, [&] { return !::IsWindow(dialog); });
        return;
    }
    if (g_opts.dump_dialog) DumpDialog(dialog);

    const int button = g_opts.mode == Options::AutoCancel ? IDCANCEL : IDOK;
    HWND control = ::GetDlgItem(dialog, button);
    if (control) FocusControl(dialog, control);
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    bool reported = false;
    WaitFor("the selection dialog to close after OK or Cancel", kStateWaitMs, [&] {
        if (!reported) {
            if (HWND box = FindMessageBox(dialog)) {
                ReportMessageBox(dialog, box);
                reported = true;
                ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        }
        return !::IsWindow(dialog);
    });
}

bool IsMessageBox(HWND w) {
    return _stricmp(ClassOf(w).c_str(), "#32770") == 0 && ::GetDlgItem(w, kMessageBoxText) &&
           ::GetDlgItem(w, IDOK);
}

void DriveMessageBox(HWND box) {
    Out("message: %s", MessageBoxLine(box).c_str());
    if (g_opts.mode == Options::Interactive) {
        support::PollUntil(
            INFINITE, [&] { return !::IsWindow(box); }, Progress);  // a person closes it
        return;
    }
    PressMessageBoxOk(box);
}
