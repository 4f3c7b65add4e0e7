#include "results/results_window.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/module_state.h"
#include "common/on_screen_win.h"
#include "res/resource.h"
#include "results/clipboard.h"
#include "results/clipboard_write.h"
#include "results/results_window_internal.h"
#include "settings/presets.h"
#include "settings/settings.h"
#include "workbench/answers.h"
#include "workbench/clipboard_value.h"
#include "workbench/shown_results.h"

using namespace sumvane::workbench;

sumvane::unique_module rich_edit_library;
HWND results_window = nullptr;
HWND console_window = nullptr;
sumvane::unique_hook mouse_hook;

namespace {

constexpr UINT_PTR kSubclassId = 0xAA55AA55;
constexpr UINT kMoveFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER;

// The subclassing functions of the common controls of the module's manifest,
// looked up by name while one window runs: only version 6 exports them by name
// (earlier ones by ordinal, or not at all), and the module must still load
// where they are missing. Any of them may be missing: the window then shows
// its results without its keys.
class SubclassApi {
public:
    using SetFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
    using DefFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
    using RemoveFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR);

    // Call with the module's activation context active.
    SubclassApi() : library_(::LoadLibraryA("Comctl32.dll")) {
        if (!library_) return;
        set = Lookup<SetFn>("SetWindowSubclass");
        def = Lookup<DefFn>("DefSubclassProc");
        remove = Lookup<RemoveFn>("RemoveWindowSubclass");
        if (!def || !remove) set = nullptr;
    }

    SetFn set = nullptr;
    DefFn def = nullptr;
    RemoveFn remove = nullptr;

private:
    template <typename Fn>
    Fn Lookup(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library_.get(), name)));
    }
    sumvane::unique_module library_;
};

// Valid while ShowResults runs the dialog; the subclass is removed at the
// control's WM_NCDESTROY, before the dialog's modal run returns.
const SubclassApi* g_subclass = nullptr;

// A failure inside the window's procedures, carried out of the modal run.
std::exception_ptr g_failure;

// What Ctrl+I and Ctrl+F ask, and the answers last given, shown after the
// results until the window closes (each with its label). Set for one
// ShowResults.
ResultsQuestions g_questions;
std::vector<ReportNote> g_notes;
std::vector<Answer> g_answers;  // one per note

void SetAnswers(const char* label, std::vector<Answer> answers) {
    g_notes.clear();
    for (const Answer& a : answers) g_notes.push_back({label, a.text});
    g_answers = std::move(answers);
}

// Shows `text` as the last answer line, brought into view; a repeated answer
// stays one line.
void AddAnswerLine(HWND window, std::string text) {
    if (g_notes.empty() || g_notes.back().text != text) {
        g_notes.push_back({"MATCH", text});
        g_answers.push_back(NoteAnswer(std::move(text)));
    }
    RefreshResults(window);
    ShowLastParagraphs(::GetDlgItem(window, IDC_RESULTS_TEXT), 1);
}

// The catalogue row of the first answer naming one, or -1.
int AnsweredPreset() {
    for (const Answer& a : g_answers)
        if (a.preset >= 0) return a.preset;
    return -1;
}

// Puts the module-wide state back to idle however ShowResults leaves.
struct RunStateReset {
    ~RunStateReset() {
        mouse_hook.reset();
        results_window = nullptr;
        console_window = nullptr;
        g_questions = ResultsQuestions{};
        g_notes.clear();
        g_answers.clear();
    }
};

struct RtfCookie {
    const char* next;
    size_t left;
};

bool KeyDown(int key) { return ::GetKeyState(key) < 0; }

const CHashReport* ReportOf(HWND window) {
    return reinterpret_cast<const CHashReport*>(::GetWindowLongPtrA(window, DWLP_USER));
}

void CopyAllResults(HWND window) {
    if (const CHashReport* report = ReportOf(window))
        (void)WriteClipboardText(window, report->PlainText(CurrentSettings.Uppercase));
}

using Lines = std::optional<std::vector<Answer>>;

// A failure answers this one question: the results on show are still right,
// and may have taken minutes to compute.
template <typename Ask>
Lines AskSafely(Ask&& ask) {
    try {
        return ask();
    } catch (const std::exception& e) {
        return std::vector<Answer>{NoteAnswer(e.what())};
    } catch (...) {
        return std::vector<Answer>{NoteAnswer("Exception")};
    }
}

// The new answer replaces the last one and is brought into view.
void ShowAnswer(HWND window, const char* label, std::vector<Answer> answers) {
    SetAnswers(label, std::move(answers));
    RefreshResults(window);
    if (!g_notes.empty()) ShowLastParagraphs(::GetDlgItem(window, IDC_RESULTS_TEXT), g_notes.size());
}

// The clipboard is read afresh; the report's own reference, and so the
// highlight, stay as they were. A value that one of the results shown
// equals needs no pass over the range.
void IdentifyClipboardValue(HWND window) {
    const CHashReport* report = ReportOf(window);
    if (!report) return;
    const ClipboardValue clip = ParseClipboardValue(ReadClipboardValueText());
    Lines lines;
    switch (clip.kind) {
    case ClipboardValue::Kind::kNoText: lines = std::vector<Answer>{NoteAnswer(NoTextLine())}; break;
    case ClipboardValue::Kind::kUnreadable:
        lines = std::vector<Answer>{NoteAnswer(UnreadableLine(clip.text))};
        break;
    case ClipboardValue::Kind::kValue: {
        std::vector<ShownResult> shown;
        for (const auto& h : report->Hashers()) shown.push_back({h->GetName(), h->GetResult()});
        lines = MatchShownResults(clip.value, shown);
        if (lines->empty()) {
            if (!g_questions.identify) return;
            lines = AskSafely([&] { return g_questions.identify(window, clip.value); });
        }
        break;
    }
    }
    if (lines) ShowAnswer(window, "MATCH", std::move(*lines));  // else cancelled
}

void FindStoredChecksum(HWND window) {
    if (!ReportOf(window) || !g_questions.find) return;
    Lines lines = AskSafely([&] { return g_questions.find(window); });
    if (lines) ShowAnswer(window, "FOUND", std::move(*lines));  // else cancelled
}

// The key belongs to the driver's run; the window only says how the store
// went, so the user never takes a lost choice for a kept one.
void UseAnsweredPresetAsCrcT(HWND window) {
    const int row = AnsweredPreset();
    if (row < 0 || !g_questions.useAsCrcT) return;
    const std::string name = PresetListText(CrcPresets[row]);
    const std::string notSet = "CRC<T> could not be set to " + name + ": ";
    std::string line;
    try {
        switch (g_questions.useAsCrcT(static_cast<size_t>(row))) {
        case PresetStore::Stored: line = "CRC<T> is now " + name + " for the next run"; break;
        case PresetStore::ReadOnly: line = notSet + "the settings key is read-only"; break;
        case PresetStore::NotTaken: line = notSet + "the settings key did not take the values"; break;
        }
    } catch (const std::exception& e) {
        line = notSet + e.what();
    } catch (...) {
        line = notSet + "Exception";
    }
    AddAnswerLine(window, std::move(line));
}

void CopyAnsweredModel(HWND window) {
    const int row = AnsweredPreset();
    if (row < 0) return;
    if (WriteClipboardText(window, ModelText(static_cast<size_t>(row)))) return;
    AddAnswerLine(window, "the model could not be put on the clipboard, which keeps what it held");
}

}  // namespace

void ReleaseRichEdit() { rich_edit_library.reset(); }

HMODULE LoadRichEdit() {
    sumvane::ActivationScope scope;
    if (!scope.ok()) return nullptr;
    return ::LoadLibraryA("Riched20.dll");
}

void ShowResults(HWND parent, CHashReport& report, ResultsQuestions questions) {
    RunStateReset reset;
    results_window = nullptr;
    console_window = ::GetConsoleWindow();
    g_questions = std::move(questions);
    mouse_hook.reset(::SetWindowsHookExA(WH_MOUSE_LL, ResultsMouseHook, sumvane::g_instance, 0));
    if (!rich_edit_library) rich_edit_library.reset(LoadRichEdit());
    if (!rich_edit_library) throw std::runtime_error("Could not load Riched20.dll");

    g_failure = nullptr;
    INT_PTR result = 0;
    {
        sumvane::ActivationScope scope;
        const SubclassApi api;
        g_subclass = &api;
        result = ::DialogBoxParamA(sumvane::g_instance, MAKEINTRESOURCEA(IDD_RESULTS), parent, ResultsDlgProc,
                                   reinterpret_cast<LPARAM>(&report));
        g_subclass = nullptr;
    }
    if (g_failure) std::rethrow_exception(std::exchange(g_failure, nullptr));
    // The window always ends with 1; 0 and -1 are DialogBoxParam's own failures.
    if (result == 0 || result == -1) throw std::runtime_error("DialogBoxParam() failed");
}

INT_PTR CALLBACK ResultsDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Nothing may unwind through the system's dialog code: a failure ends the
    // window and ShowResults throws it again.
    try {
        switch (message) {
        case WM_INITDIALOG: InitResultsDialog(window, reinterpret_cast<CHashReport*>(lParam)); return TRUE;
        case WM_COMMAND:
            // Compared on the whole wParam on purpose: a command comes from the
            // menu, the keys or the dialog's Esc with a zero high word; a control
            // notification whose low word happens to equal an id is none.
            if (wParam == IDCANCEL || wParam == IDM_CLOSE) {
                ::EndDialog(window, 1);
                return TRUE;
            }
            if (wParam == IDM_UPPERCASE) {
                CurrentSettings.Uppercase = !CurrentSettings.Uppercase;
                RefreshResults(window);
            } else if (wParam == IDM_COPY_ALL) {
                CopyAllResults(window);
            } else if (wParam == IDM_IDENTIFY) {
                IdentifyClipboardValue(window);
            } else if (wParam == IDM_FIND) {
                FindStoredChecksum(window);
            } else if (wParam == IDM_USE_CRCT) {
                UseAnsweredPresetAsCrcT(window);
            } else if (wParam == IDM_COPY_MODEL) {
                CopyAnsweredModel(window);
            }
            return FALSE;
        case WM_SYSCOMMAND:
            if ((wParam & ~static_cast<WPARAM>(0xF)) == SC_CLOSE) {
                ::EndDialog(window, 1);
                return TRUE;
            }
            return FALSE;
        case WM_CONTEXTMENU:
            return ShowResultsMenu(window, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        case WM_CTLCOLORSTATIC:
            if (reinterpret_cast<HWND>(lParam) == ::GetDlgItem(window, IDC_RESULTS_TEXT)) {
                const HDC dc = reinterpret_cast<HDC>(wParam);
                ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
                ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
                return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_WINDOW));
            }
            return 0;
        default: return FALSE;
        }
    } catch (...) {
        if (!g_failure) g_failure = std::current_exception();
        ::EndDialog(window, 1);
        return TRUE;
    }
}

BOOL InitResultsDialog(HWND window, CHashReport* report) {
    results_window = window;
    if (const HWND owner = ::GetParent(window)) sumvane::CentreOnScreen(window, owner);
    ::SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(report));
    report = reinterpret_cast<CHashReport*>(::GetWindowLongPtrA(window, DWLP_USER));
    const HWND control = ::GetDlgItem(window, IDC_RESULTS_TEXT);
    if (report) SetRichText(control, report->Render(CurrentSettings.Uppercase));
    if (g_subclass && g_subclass->set) g_subclass->set(control, ResultsEditProc, kSubclassId, 0);
    return TRUE;
}

void RefreshResults(HWND window) {
    if (const CHashReport* report = ReportOf(window))
        ReplaceRichText(::GetDlgItem(window, IDC_RESULTS_TEXT),
                        report->RenderWithAnswers(CurrentSettings.Uppercase, g_notes));
}

DWORD CALLBACK RtfStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* count) {
    auto* c = reinterpret_cast<RtfCookie*>(cookie);
    const size_t n = std::min(c->left, static_cast<size_t>(std::max<LONG>(size, 0)));
    std::memcpy(buffer, c->next, n);
    c->next += n;
    c->left -= n;
    *count = static_cast<LONG>(n);
    return 0;
}

namespace {

// The whole content replaced by `document` with redrawing off, the caret at
// the start; the caller scrolls and turns redrawing on again.
void StreamDocument(HWND control, const std::string& document) {
    ::SendMessageA(control, WM_SETREDRAW, FALSE, 0);
    ::SendMessageA(control, EM_SETSEL, 0, -1);
    ::SendMessageA(control, WM_CLEAR, 0, 0);
    RtfCookie cookie{document.data(), document.size()};
    EDITSTREAM stream = {};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&cookie);
    stream.dwError = 0;
    stream.pfnCallback = RtfStreamCallback;
    ::SendMessageA(control, EM_STREAMIN, SF_RTF | SFF_SELECTION, reinterpret_cast<LPARAM>(&stream));
    ::SendMessageA(control, EM_SETSEL, 0, 0);
}

}  // namespace

void SetRichText(HWND control, const std::string& document) {
    StreamDocument(control, document);
    ::SendMessageA(control, EM_SCROLLCARET, 0, 0);
    ::SendMessageA(control, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    ::SendMessageA(control, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(control, nullptr, FALSE);
}

void ReplaceRichText(HWND control, const std::string& document) {
    POINT view = {};
    ::SendMessageA(control, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
    StreamDocument(control, document);
    ::SendMessageA(control, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    // The control clamps a position the new text no longer reaches.
    ::SendMessageA(control, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
    ::SendMessageA(control, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(control, nullptr, FALSE);
}

void ShowLastParagraphs(HWND control, size_t count) {
    // The text as the control counts characters: UTF-16 units, one CR per
    // paragraph end.
    GETTEXTLENGTHEX length = {GTL_PRECISE | GTL_NUMCHARS, 1200};
    const LRESULT units = ::SendMessageA(control, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    if (units <= 0 || count == 0) return;
    std::wstring text(static_cast<size_t>(units) + 1, L'\0');
    GETTEXTEX get = {};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = GT_DEFAULT;
    get.codepage = 1200;
    text.resize(static_cast<size_t>(::SendMessageA(control, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                                   reinterpret_cast<LPARAM>(text.data()))));
    if (!text.empty() && text.back() == L'\r') text.pop_back();  // the final paragraph end, where counted
    // The start of the count-th paragraph from the end, and of the last one.
    size_t first = 0, last = 0;
    size_t limit = text.size();
    for (size_t n = 0; n < count; ++n) {
        const size_t cr = limit == 0 ? std::wstring::npos : text.rfind(L'\r', limit - 1);
        first = cr == std::wstring::npos ? 0 : cr + 1;
        if (n == 0) last = first;
        if (cr == std::wstring::npos) break;
        limit = cr;
    }
    size_t end = text.find(L'\r', first);
    if (end == std::wstring::npos) end = text.size();
    // Paint the new text first, so that its lines are measured before the
    // control scrolls to them.
    ::UpdateWindow(control);
    // The end of the text into view, then the first new line: all of them
    // show when they fit, and the first one does in any case.
    ::SendMessageA(control, EM_SETSEL, last, last);
    ::SendMessageA(control, EM_SCROLLCARET, 0, 0);
    ::SendMessageA(control, EM_SETSEL, first, first);
    ::SendMessageA(control, EM_SCROLLCARET, 0, 0);
    CHARRANGE line = {static_cast<LONG>(first), static_cast<LONG>(end)};
    ::SendMessageA(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&line));
    // The lines start at the left edge; selecting a long one may have
    // scrolled sideways to its end.
    POINT view = {};
    ::SendMessageA(control, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
    view.x = 0;
    ::SendMessageA(control, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
}

BOOL ShowResultsMenu(HWND window, int x, int y) {
    sumvane::unique_menu menu(::LoadMenuA(sumvane::g_instance, MAKEINTRESOURCEA(IDM_RESULTS)));
    if (!menu) return TRUE;
    ::CheckMenuItem(menu.get(), IDM_UPPERCASE,
                    MF_BYCOMMAND | (CurrentSettings.Uppercase ? MF_CHECKED : MF_UNCHECKED));
    const bool named = AnsweredPreset() >= 0;
    ::EnableMenuItem(menu.get(), IDM_USE_CRCT,
                     MF_BYCOMMAND | (named && g_questions.useAsCrcT ? MF_ENABLED : MF_GRAYED));
    ::EnableMenuItem(menu.get(), IDM_COPY_MODEL, MF_BYCOMMAND | (named ? MF_ENABLED : MF_GRAYED));
    if (x == -1 && y == -1) {
        // Asked from the keyboard: open at the window's top-left corner.
        RECT r;
        if (::GetWindowRect(window, &r)) {
            x = r.left;
            y = r.top;
        }
    }
    ::TrackPopupMenu(::GetSubMenu(menu.get(), 0), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, x, y, 0, window,
                     nullptr);
    return TRUE;
}

LRESULT CALLBACK ResultsEditProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR) {
    const SubclassApi& api = *g_subclass;
    switch (message) {
    case WM_KEYDOWN:
        if (!results_window || !KeyDown(VK_CONTROL)) break;
        if (wParam == 'U') {
            ::SendMessageA(results_window, WM_COMMAND, IDM_UPPERCASE, 0);
            return 0;
        }
        if (wParam == 'C') {
            // A selection is copied by the control itself; without one, every result.
            CHARRANGE selection = {};
            ::SendMessageA(control, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
            if (selection.cpMin != selection.cpMax) ::SendMessageA(control, WM_COPY, 0, 0);
            else ::SendMessageA(results_window, WM_COMMAND, IDM_COPY_ALL, 0);
            return 0;
        }
        if (wParam == 'I') {
            ::SendMessageA(results_window, WM_COMMAND, IDM_IDENTIFY, 0);
            return 0;
        }
        if (wParam == 'F') {
            ::SendMessageA(results_window, WM_COMMAND, IDM_FIND, 0);
            return 0;
        }
        break;
    case WM_SYSKEYDOWN:
        if (results_window && wParam >= VK_LEFT && wParam <= VK_DOWN && (HIWORD(lParam) & KF_ALTDOWN)) {
            MoveResultsWindow(wParam, KeyDown(VK_SHIFT) ? 10 : 1);
            return 0;
        }
        break;
    case WM_GETDLGCODE:
        // Otherwise the dialog selects the whole text when the control gets the focus.
        return api.def(control, message, wParam, lParam) & ~static_cast<LRESULT>(DLGC_HASSETSEL);
    case WM_NCDESTROY: api.remove(control, ResultsEditProc, id); break;
    default: break;
    }
    return api.def(control, message, wParam, lParam);
}

void MoveResultsWindow(WPARAM key, int step) {
    RECT r;
    if (!::GetWindowRect(results_window, &r)) return;
    int left = r.left;
    int top = r.top;
    switch (key) {
    case VK_LEFT: left = std::max(left - step, 0); break;
    case VK_UP: top = std::max(top - step, 0); break;
    case VK_RIGHT: left += step; break;
    case VK_DOWN: top += step; break;
    default: return;
    }
    ::SetWindowPos(results_window, nullptr, left, top, 0, 0, kMoveFlags);
}

LRESULT CALLBACK ResultsMouseHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && (wParam == WM_LBUTTONDOWN || wParam == WM_RBUTTONDOWN || wParam == WM_MBUTTONDOWN) &&
        results_window && console_window) {
        const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        if (::WindowFromPoint(event->pt) == console_window)
            ::PostMessageA(results_window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
