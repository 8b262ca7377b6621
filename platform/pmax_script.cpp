// The simulated script engine: every text is recorded, then run by a small
// evaluator that knows published interfaces, macros.run, actionMan's
// executeAction, print, macro-script definitions, the valdruneUserSet struct
// of the host-side start-up script and literal values. Any other statement
// is reported to the listener as run.
#include <QString>
#include <cwchar>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "pfunctionpublish.h"
#include "pmax.h"
#include "pmax_internal.h"
#include "pmax_script.h"
#include "testcontrol_max.h"

using namespace platform::maxdetail;

namespace {

// Makes the keys for interfaces, functions, variables and keywords, which script text may spell in
// any mixture of cases.
std::wstring Lower(const std::wstring& s)
{
    return QString::fromStdWString(s).toLower().toStdWString();
}

// Strips spaces, tabs and line breaks at both ends; text made of nothing else gives "".
std::wstring Trim(const std::wstring& s)
{
    const wchar_t* blanks = L" \t\r\n";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::wstring::npos)
        return std::wstring();
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// ---- published interfaces ------------------------------------------------
struct PublishedFunction {
    // The spelling given when it was published; the map that holds it is keyed by the lower-case
    // form.
    std::wstring name;
    platform::ScriptFunction function;
};

struct PublishedInterface {
    std::wstring name;
    std::map<std::wstring, PublishedFunction> functions; // by lower-case name
};

// Guards interfaces. It is released before a published function runs.
std::mutex registryMutex;
std::map<std::wstring, PublishedInterface> interfaces; // by lower-case name

// displayName may be null; otherwise it receives the spelling of the first publication, which
// error messages show.
bool FindInterface(const std::wstring& name, std::wstring* displayName)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = interfaces.find(Lower(name));
    if (it == interfaces.end())
        return false;
    if (displayName)
        *displayName = it->second.name;
    return true;
}

// Copies the function out so that it can be called without the lock. A function that publishes or
// unpublishes others, or itself, then does not deadlock.
bool FindFunction(const std::wstring& iface, const std::wstring& fn, platform::ScriptFunction& out)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = interfaces.find(Lower(iface));
    if (it == interfaces.end())
        return false;
    auto f = it->second.functions.find(Lower(fn));
    if (f == it->second.functions.end())
        return false;
    out = f->second.function;
    return true;
}

// ---- records and programmed outcomes -------------------------------------
std::mutex scriptMutex;
// In the order the runs began: an entry is added before its text is evaluated, and its outcome is
// filled in afterwards.
std::vector<platform::test::ScriptRun> scriptRuns;
// Taken from the front, one for each successful run; nested runs count too, and the inner one
// finishes first.
std::deque<FPValue> nextResults;
// Taken from the front, one for each call of ExecuteMAXScriptScript, whatever its text.
std::deque<std::wstring> failNext;
// Messages by trimmed script text. Unlike failNext, an entry is not used up and goes on failing
// its text until it is cleared.
std::map<std::wstring, std::wstring> failingTexts;
std::wstring quietErrorLog;
// While false, calls on valdruneUserSet fail as they would on an undefined variable.
bool userSetDefined = true;
std::vector<std::wstring> userSetCalls;
// Counts running evaluations, both whole texts and script function calls.
int nesting = 0;

// A script that calls itself without end gets an error at the 65th level instead of overflowing
// the native stack.
const int kMaxNesting = 64;

// ---- the start-up script's menus -----------------------------------------
// valdruneUserSet.rebuildDefaultMenu() shows every registered menu that the
// main menu bar does not show yet (the plug-ins' menus) as an entry of the
// bar; eraseMenu() takes exactly those entries out again. The entries are
// kept here (under scriptMutex); the menus themselves stay the plug-ins'.
std::vector<IMenuItem*> userSetBarItems;

// Menus nest no deeper than this when the bar is searched.
const int kMaxMenuDepth = 8;

// Null when the core interface is switched off; the menu functions below then do nothing.
IMenuManager* HostMenus()
{
    Interface* core = GetCOREInterface();
    return core ? core->GetMenuManager() : nullptr;
}

// Whether wanted is a sub-menu of menu, at any depth.
bool ShowsMenu(IMenu* menu, IMenu* wanted, int depth)
{
    for (int i = 0; i < menu->NumItems(); ++i) {
        IMenuItem* item = menu->GetItem(i);
        IMenu* sub = item ? item->GetSubMenu() : nullptr;
        if (!sub)
            continue;
        // The search starts at depth 1 and goes down while depth is below 8, so a menu that
        // contains itself cannot make it run forever.
        if (sub == wanted || (depth < kMaxMenuDepth && ShowsMenu(sub, wanted, depth + 1)))
            return true;
    }
    return false;
}

// Takes the bar entries of the last rebuild out of the bar.
void TakeOutUserSetMenus(IMenu* bar)
{
    std::vector<IMenuItem*> items;
    {
        std::lock_guard<std::mutex> lock(scriptMutex);
        // The swap empties the shared list in one step, so an entry is taken out of the bar once,
        // and the menu calls run without the lock.
        items.swap(userSetBarItems);
    }
    for (IMenuItem* item : items)
        bar->RemoveItem(item);
}

void EraseUserSetMenus()
{
    IMenuManager* menus = HostMenus();
    if (!menus)
        return;
    TakeOutUserSetMenus(menus->GetMainMenuBar());
    menus->UpdateMenuBar();
}

// The entries of an earlier rebuild go first: a menu unregistered since
// then is no longer shown, and no menu is shown twice.
void RebuildUserSetMenus()
{
    IMenuManager* menus = HostMenus();
    if (!menus)
        return;
    IMenu* bar = menus->GetMainMenuBar();
    // Were the old entries still on the bar, ShowsMenu would find their menus there, and the loop
    // below would skip them instead of listing them again.
    TakeOutUserSetMenus(bar);
    // Has to come before the loop, which shows just the menus that are registered by then.
    platform::maxdetail::BuildStartupScriptMenus();
    std::vector<IMenuItem*> added;
    for (int i = 0; i < menus->NumMenus(); ++i) {
        IMenu* menu = menus->GetMenu(i);
        // Checked against the bar as it grows: a menu nested in one added earlier in the loop gets
        // no entry of its own, while one registered ahead of its parent does.
        if (!menu || menu == bar || ShowsMenu(bar, menu, 1))
            continue;
        IMenuItem* entry = GetIMenuItem();
        entry->SetSubMenu(menu); // titled like the menu
        bar->AddItem(entry, -1);
        added.push_back(entry);
    }
    {
        std::lock_guard<std::mutex> lock(scriptMutex);
        userSetBarItems = std::move(added);
    }
    menus->UpdateMenuBar();
}

// ---- tokens --------------------------------------------------------------
enum class Tok {
    Number,
    String,
    Ident,
    Dot,
    DotDot,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    // The two characters "#(", which open an array and are closed by a plain parenthesis.
    HashParen,
    // The two characters "#{", which open a bit array.
    HashBrace,
    RBrace,
    // A node path; the token's text leaves out the dollar sign.
    Dollar,
    Colon,
    Minus,
    // A line break or a semicolon. The text tells which, because a line break can be carried over
    // and a semicolon cannot.
    Sep,
    // A single character without a kind of its own, such as = or #; the text holds it.
    Other,
};

struct Token {
    Tok kind;
    std::wstring text;
    double number = 0;
    bool isInt = false;
    // Offsets into the source, end exclusive. They let the evaluator quote the original text and
    // check whether two tokens touch.
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Characters above 0x7F count as letters, so names with accents or in other scripts work.
bool IsIdentStart(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c > 0x7F;
}

bool IsIdentChar(wchar_t c)
{
    return IsIdentStart(c) || (c >= L'0' && c <= L'9');
}

// Makes one pass over the source and tests longer forms before shorter ones: "--" before "-", ".."
// before "." and "#(" before "#". It returns false with a message for an unterminated comment or
// string.
bool Tokenize(const std::wstring& src, std::vector<Token>& out, std::wstring& error)
{
    std::size_t i = 0;
    const std::size_t n = src.size();
    auto push = [&](Tok kind, std::size_t begin, std::size_t end, std::wstring text = std::wstring()) {
        Token t;
        t.kind = kind;
        t.begin = begin;
        t.end = end;
        t.text = std::move(text);
        out.push_back(std::move(t));
    };
    while (i < n) {
        const wchar_t c = src[i];
        // Zero at the end of the source, so the two-character tests fail there without a bounds
        // check of their own.
        const wchar_t next = i + 1 < n ? src[i + 1] : 0;
        if (c == L'\n' || c == L';') {
            push(Tok::Sep, i, i + 1, std::wstring(1, c));
            ++i;
        } else if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\f' || c == L'\v') {
            ++i;
        } else if (c == L'-' && next == L'-') {
            // Stops in front of the line break, which then becomes the separator that ends the
            // statement.
            while (i < n && src[i] != L'\n')
                ++i;
        } else if (c == L'/' && next == L'*') {
            const auto close = src.find(L"*/", i + 2);
            if (close == std::wstring::npos) {
                error = L"Syntax error: unterminated comment";
                return false;
            }
            i = close + 2;
        } else if (c == L'"' || (c == L'@' && next == L'"')) {
            // Backslashes stand for themselves after @: @"C:\new" keeps its text, while in
            // "C:\new" the \n becomes a line break.
            const bool verbatim = c == L'@';
            const std::size_t begin = i;
            i += verbatim ? 2 : 1;
            std::wstring text;
            bool closed = false;
            while (i < n) {
                const wchar_t d = src[i];
                if (d == L'"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == L'\\' && !verbatim && i + 1 < n) {
                    const wchar_t e = src[i + 1];
                    switch (e) {
                    case L'n': text += L'\n'; break;
                    case L't': text += L'\t'; break;
                    case L'r': text += L'\r'; break;
                    case L'"': text += L'"'; break;
                    case L'\\': text += L'\\'; break;
                    case L'%': text += L'%'; break;
                    // A backslash before some other character is kept along with it, so "\d" stays
                    // \d.
                    default: text += L'\\'; text += e; break;
                    }
                    i += 2;
                    continue;
                }
                text += d;
                ++i;
            }
            if (!closed) {
                error = L"Syntax error: unterminated string";
                return false;
            }
            push(Tok::String, begin, i, text);
        } else if (c >= L'0' && c <= L'9') {
            const std::size_t begin = i;
            while (i < n && src[i] >= L'0' && src[i] <= L'9')
                ++i;
            bool isInt = true;
            // The point belongs to the number unless a second point follows. In #{1..5} the 1
            // stays an integer and ".." becomes its own token.
            if (i + 1 < n && src[i] == L'.' && src[i + 1] != L'.') {
                isInt = false;
                ++i;
                while (i < n && src[i] >= L'0' && src[i] <= L'9')
                    ++i;
            }
            if (i < n && (src[i] == L'e' || src[i] == L'E')) {
                // Looks ahead with j and moves i once a digit is found: "1e3" is one number, while
                // "2em" gives the number 2 and the name em.
                std::size_t j = i + 1;
                if (j < n && (src[j] == L'+' || src[j] == L'-'))
                    ++j;
                if (j < n && src[j] >= L'0' && src[j] <= L'9') {
                    isInt = false;
                    i = j;
                    while (i < n && src[i] >= L'0' && src[i] <= L'9')
                        ++i;
                }
            }
            Token t;
            t.kind = Tok::Number;
            t.begin = begin;
            t.end = i;
            t.text = src.substr(begin, i - begin);
            t.number = std::wcstod(t.text.c_str(), nullptr);
            t.isInt = isInt;
            out.push_back(std::move(t));
        } else if (IsIdentStart(c)) {
            const std::size_t begin = i;
            while (i < n && IsIdentChar(src[i]))
                ++i;
            push(Tok::Ident, begin, i, src.substr(begin, i - begin));
        } else if (c == L'$') {
            const std::size_t begin = i++;
            // Wildcards and slashes are part of the path, a point is not. $Box.baseObject
            // therefore leaves ".baseObject" for NodeProperty.
            while (i < n && (IsIdentChar(src[i]) || src[i] == L'/' || src[i] == L'*' || src[i] == L'?'))
                ++i;
            push(Tok::Dollar, begin, i, src.substr(begin + 1, i - begin - 1));
        } else if (c == L'#' && next == L'(') {
            push(Tok::HashParen, i, i + 2);
            i += 2;
        } else if (c == L'#' && next == L'{') {
            push(Tok::HashBrace, i, i + 2);
            i += 2;
        } else if (c == L'.' && next == L'.') {
            push(Tok::DotDot, i, i + 2);
            i += 2;
        } else {
            // An unknown character is no error here; it becomes Other, and the evaluator decides
            // whether it can use the statement.
            Tok kind = Tok::Other;
            switch (c) {
            case L'.': kind = Tok::Dot; break;
            case L'(': kind = Tok::LParen; break;
            case L')': kind = Tok::RParen; break;
            case L'[': kind = Tok::LBracket; break;
            case L']': kind = Tok::RBracket; break;
            case L',': kind = Tok::Comma; break;
            case L'}': kind = Tok::RBrace; break;
            case L':': kind = Tok::Colon; break;
            case L'-': kind = Tok::Minus; break;
            default: break;
            }
            push(kind, i, i + 1, std::wstring(1, c));
            ++i;
        }
    }
    return true;
}

// Brackets are counted by depth and not paired by kind, so a new opening token needs its closing
// one in Closes, or the depth never returns to zero.
bool Opens(Tok k)
{
    return k == Tok::LParen || k == Tok::LBracket || k == Tok::HashParen || k == Tok::HashBrace;
}

bool Closes(Tok k)
{
    return k == Tok::RParen || k == Tok::RBracket || k == Tok::RBrace;
}

// lowerName must be given in lower case, because the token's text is lowered before the
// comparison.
bool IsIdent(const Token& t, const wchar_t* lowerName)
{
    return t.kind == Tok::Ident && Lower(t.text) == lowerName;
}

// A statement goes on over a line break after these (an unfinished
// construct), and a macro-script definition until its body is closed.
bool ContinuesAfter(const Token& t)
{
    if (t.kind == Tok::Comma || (t.kind == Tok::Other && t.text == L"="))
        return true;
    if (t.kind != Tok::Ident)
        return false;
    static const std::set<std::wstring> words = {L"then", L"else", L"do", L"collect", L"and", L"or", L"of"};
    return words.count(Lower(t.text)) != 0;
}

// Token indexes, with e one past the last token.
struct Range {
    std::size_t b;
    std::size_t e;
};

// Cuts the tokens at separators outside brackets, so "a = 1; b = 2" gives two ranges. A range may
// still hold line breaks that were carried over, which is why the parsing methods skip separators.
std::vector<Range> SplitStatements(const std::vector<Token>& t, std::size_t b, std::size_t e)
{
    std::vector<Range> out;
    std::size_t start = b;
    int depth = 0;
    // The bracket that last opened at depth 0. It tells a macro's body from an array or bit array
    // among its keyword values.
    Tok openedAtTop = Tok::Other;
    bool macroBodyDone = false;
    for (std::size_t i = b; i < e; ++i) {
        const Token& tok = t[i];
        if (Opens(tok.kind)) {
            if (depth++ == 0)
                openedAtTop = tok.kind;
        } else if (Closes(tok.kind)) {
            // A definition's body is the plain parenthesis group at the top.
            if (depth > 0 && --depth == 0 && openedAtTop == Tok::LParen && start < i &&
                IsIdent(t[start], L"macroscript"))
                macroBodyDone = true;
        } else if (tok.kind == Tok::Sep && depth == 0) {
            // Two separators in a row, or one at the start: there is no statement to keep.
            if (start == i) {
                start = i + 1;
                continue;
            }
            // Keywords of a definition usually stand on lines of their own, so neither a line
            // break nor a semicolon ends it before its body is closed.
            if (IsIdent(t[start], L"macroscript") && !macroBodyDone)
                continue;
            // "x =" followed by a line break goes on to the next line, while a semicolon ends the
            // statement even there.
            if (tok.text != L";" && ContinuesAfter(t[i - 1]))
                continue;
            out.push_back({start, i});
            start = i + 1;
            macroBodyDone = false;
        }
    }
    if (start < e) {
        // Line breaks inside a statement that was carried on are dropped.
        out.push_back({start, e});
    }
    return out;
}

// ---- evaluation ----------------------------------------------------------
enum class R { Ok, NoParse, Error };

// A function a script defined: its parameters and its body's tokens, which
// point into the text it was defined in.
struct ScriptFunctionObject {
    std::wstring name;
    std::vector<std::wstring> params;                             // positional
    std::vector<std::pair<std::wstring, FPValue>> keywordParams; // name, default
    // A copy of the defining text, which may be gone when the function is called; the offsets in
    // body refer to it.
    std::shared_ptr<const std::wstring> source;
    std::vector<Token> body;
    // What ScriptFunctionShape reports: a plain function or a method of a structure.
    int tag = platform::kScriptFunctionTag;
};

// Variables: globals by lower-case name, and the locals of the function
// calls running on this thread (only the innermost call's are seen).
using Cell = std::shared_ptr<FPValue>;
using Frame = std::map<std::wstring, Cell>;
// Guards the map of globals, not the values in the cells once FindVariable has handed them out.
std::mutex globalsMutex;
std::map<std::wstring, Cell>& Globals()
{
    // Allocated and not freed, so that the globals can still be reached while static objects are
    // destroyed at exit.
    static auto* globals = new std::map<std::wstring, Cell>;
    return *globals;
}
// Points to frames on the stack of CallFunctionValue, which pushes before a body runs and pops
// after it.
thread_local std::vector<Frame*> frames;

// Looks in the innermost call's locals, then in the globals; the locals of an outer call are not
// seen. The shared cell is returned and not a copy, which lets append change the variable in
// place.
Cell FindVariable(const std::wstring& name)
{
    const std::wstring key = Lower(name);
    if (!frames.empty()) {
        auto local = frames.back()->find(key);
        if (local != frames.back()->end())
            return local->second;
    }
    std::lock_guard<std::mutex> lock(globalsMutex);
    auto global = Globals().find(key);
    return global == Globals().end() ? nullptr : global->second;
}

// A local of that name wins, then "local" creates one, and otherwise the value goes to a global. A
// function that assigns a new name without "local" thus sets a global, and so does "local" outside
// a function.
void AssignVariable(const std::wstring& name, const FPValue& value, bool local)
{
    const std::wstring key = Lower(name);
    if (!frames.empty()) {
        Frame& frame = *frames.back();
        auto found = frame.find(key);
        // Writes through the existing cell instead of replacing it. For a parameter passed by
        // reference, that cell is the caller's own value.
        if (found != frame.end()) {
            *found->second = value;
            return;
        }
        if (local) {
            frame[key] = std::make_shared<FPValue>(value);
            return;
        }
    }
    std::lock_guard<std::mutex> lock(globalsMutex);
    Cell& cell = Globals()[key];
    // The cell is null when the lookup above has just created the entry.
    if (!cell)
        cell = std::make_shared<FPValue>();
    *cell = value;
}

// The cast relies on DefineFunction, which stores a ScriptFunctionObject behind this type; other
// values give null.
const ScriptFunctionObject* FunctionOf(const FPValue& value)
{
    if (value.type != TYPE_SCRIPT_FUNCTION || !value.ptr)
        return nullptr;
    return static_cast<const ScriptFunctionObject*>(value.ptr);
}

bool CallFunctionValue(const FPValue& function, const std::vector<FPValue>& positional,
                       const std::vector<std::pair<std::wstring, FPValue>>& keywords,
                       const std::vector<platform::ScriptReferenceArgument>& references, FPValue& result,
                       std::wstring& error);

// Evaluates straight from the tokens, without building a tree. The parsing methods return Ok,
// NoParse for text they do not understand, or Error with a message, and they move the index past
// what they read on Ok. RunStatement turns NoParse into a listener line and Error into the end of
// the run.
class Evaluator {
public:
    // Keeps a reference to src, so the text must outlive the evaluator. The tokens must come from
    // that same text, since their offsets point into it.
    Evaluator(const std::wstring& src, std::vector<Token> tokens, std::wstring fileName)
        : m_src(src), m_t(std::move(tokens)), m_fileName(std::move(fileName))
    {
        // Separators inside a carried-on statement mean nothing; statements
        // are split before evaluation.
    }

    // last receives the value of the last statement and is left as it was when there is no
    // statement.
    bool Run(FPValue& last) { return RunStatements(0, m_t.size(), last); }

    // Can be empty after a failure; the message has then been written already by a macro's own
    // run.
    std::wstring error;
    int macrosDefined = 0;

private:
    // Stops at the first failing statement. What earlier statements did stays done.
    bool RunStatements(std::size_t b, std::size_t e, FPValue& last)
    {
        for (const Range& r : SplitStatements(m_t, b, e)) {
            FPValue v;
            if (!RunStatement(r.b, r.e, v))
                return false;
            last = v;
        }
        return true;
    }

    // Cut from the source and not joined from tokens, so spacing and comments inside are kept. The
    // range must not be empty.
    std::wstring Text(std::size_t b, std::size_t e) const
    {
        return m_src.substr(m_t[b].begin, m_t[e - 1].end - m_t[b].begin);
    }

    // Index of the token after b that closes the bracket opened at b.
    std::size_t Matching(std::size_t b, std::size_t e) const
    {
        // Returns e when the bracket is not closed, which callers have to test before they use the
        // result as an index.
        int depth = 0;
        for (std::size_t i = b; i < e; ++i) {
            if (Opens(m_t[i].kind))
                ++depth;
            else if (Closes(m_t[i].kind) && --depth == 0)
                return i;
        }
        return e;
    }

    // Drops the separators of a carried-on statement.
    void SkipSeps(std::size_t& i, std::size_t e) const
    {
        while (i < e && m_t[i].kind == Tok::Sep)
            ++i;
    }

    // Picks a handler by the first word and otherwise tries an expression. A statement that nobody
    // understands, such as "max undo", is written as "-- run: max undo" and counts as successful.
    bool RunStatement(std::size_t b, std::size_t e, FPValue& v)
    {
        const Token& first = m_t[b];
        R r = R::NoParse;
        std::size_t i = b;
        if (first.kind == Tok::Ident) {
            const std::wstring word = Lower(first.text);
            if (word == L"print") {
                i = b + 1;
                r = ParseExpr(i, e, v);
                if (r == R::Ok && AtEnd(i, e)) {
                    // The value is written in its script form, so a string appears with its
                    // quotes.
                    WriteListener(platform::FormatScriptValue(v) + L"\n");
                    return true;
                }
            } else if (word == L"macros" && Is(b + 1, e, Tok::Dot) && b + 2 < e && IsIdent(m_t[b + 2], L"run")) {
                r = MacrosRun(b + 3, e, v);
            } else if (word == L"actionman" && Is(b + 1, e, Tok::Dot) && b + 2 < e &&
                       IsIdent(m_t[b + 2], L"executeaction")) {
                r = ExecuteAction(b + 3, e, v);
            } else if (word == L"valdruneuserset") {
                r = UserSet(b, e, v);
            } else if (word == L"macroscript") {
                r = DefineMacro(b, e, v);
            } else if (word == L"fn" || word == L"function") {
                r = DefineFunction(b, e, std::wstring(), platform::kScriptFunctionTag, v);
            } else if (word == L"struct") {
                r = DefineStruct(b, e, v);
            } else if (word == L"throw") {
                // A thrown string becomes the message as it is, another value in its script form.
                // Fail returns Error, so the comparison with Ok yields false and the script stops.
                i = b + 1;
                FPValue thrown;
                r = ParseExpr(i, e, thrown);
                if (r == R::Ok)
                    return Fail(L"Runtime error: " +
                                   (thrown.type == TYPE_STRING ? thrown.s : platform::FormatScriptValue(thrown))) ==
                           R::Ok;
            } else if ((word == L"local" || word == L"global") && Is(b + 1, e, Tok::Ident)) {
                r = Assign(b + 1, e, word == L"local", v);
            } else if (IsAssignment(b, e)) {
                r = Assign(b, e, false, v);
            } else {
                r = ParseExpr(i, e, v);
                if (r == R::Ok && !AtEnd(i, e))
                    r = R::NoParse;
            }
        } else if (first.kind == Tok::LParen && Matching(b, e) == e - 1) {
            // A bracketed text is tried as an expression first. "(a = 1)" is none, so its inside
            // is then run as statements.
            r = ParseExpr(i, e, v);
            if (r == R::Ok && !AtEnd(i, e))
                r = R::NoParse;
            if (r == R::NoParse) {
                // Drops what the failed attempt may have left in v, because an empty inside would
                // not overwrite it.
                v.Clear();
                return RunStatements(b + 1, e - 1, v);
            }
        } else {
            r = ParseExpr(i, e, v);
            if (r == R::Ok && !AtEnd(i, e))
                r = R::NoParse;
        }
        if (r == R::Ok)
            return true;
        if (r == R::Error)
            return false;
        v.Clear();
        WriteListener(L"-- run: " + Text(b, e) + L"\n");
        return true;
    }

    // Includes the bounds check, so a look past the end of the statement simply gives false.
    bool Is(std::size_t i, std::size_t e, Tok kind) const { return i < e && m_t[i].kind == kind; }

    // Also moves i over trailing separators.
    bool AtEnd(std::size_t& i, std::size_t e) const
    {
        SkipSeps(i, e);
        return i >= e;
    }

    // Returns Error so that a caller can report and leave in one return statement.
    R Fail(const std::wstring& message)
    {
        error = message;
        return R::Error;
    }

    // Ends the loops that collect arguments: a comma, a closing bracket, a separator or an
    // operator cannot begin one.
    bool CanStartPrimary(std::size_t i, std::size_t e) const
    {
        if (i >= e)
            return false;
        switch (m_t[i].kind) {
        case Tok::Number:
        case Tok::String:
        case Tok::HashParen:
        case Tok::HashBrace:
        case Tok::LBracket:
        case Tok::Dollar:
        case Tok::LParen:
            return true;
        case Tok::Minus:
            // "f -1" passes -1 as an argument, while in "f - x" the list of arguments ends at the
            // minus.
            return Is(i + 1, e, Tok::Number);
        case Tok::Ident:
            return true;
        case Tok::Other:
            return IsName(i, e);
        default:
            return false;
        }
    }

    // Tries a call before a plain value, since both can begin with a name. Arguments are read with
    // ParsePrimary instead, so "f g 1" passes g and 1 to f and does not call g.
    R ParseExpr(std::size_t& i, std::size_t e, FPValue& v)
    {
        SkipSeps(i, e);
        if (Is(i, e, Tok::Ident)) {
            const R r = ParseCall(i, e, v);
            if (r != R::NoParse)
                return r;
        }
        return ParsePrimary(i, e, v);
    }

    // name = expr (not name == ...).
    bool IsAssignment(std::size_t b, std::size_t e) const
    {
        // The tokenizer yields "==" as two separate "=" tokens, so the second one has to be ruled
        // out here.
        return Is(b, e, Tok::Ident) && Is(b + 1, e, Tok::Other) && m_t[b + 1].text == L"=" &&
               !(Is(b + 2, e, Tok::Other) && m_t[b + 2].text == L"=");
    }

    // [local] name [= expr]
    R Assign(std::size_t b, std::size_t e, bool local, FPValue& v)
    {
        const std::wstring name = m_t[b].text;
        std::size_t i = b + 1;
        // Without "= expr" the variable is set to this cleared value, so "local x" creates an
        // undefined x.
        v.Clear();
        if (IsAssignment(b, e)) {
            i = b + 2;
            const R r = ParseExpr(i, e, v);
            if (r != R::Ok)
                return r;
        }
        // Checked before the assignment: "x = 1 + 2" has text left after the 1, so x keeps its
        // value and the statement is reported as run.
        if (!AtEnd(i, e))
            return R::NoParse;
        AssignVariable(name, v, local);
        return R::Ok;
    }

    // A variable, or the method of a structure (Name.method).
    Cell FindNamed(std::size_t& i, std::size_t e) const
    {
        // Methods are stored as variables with the point in their name, so the dotted form is
        // looked up first. Without a match, the plain name is taken and the point is left to the
        // caller.
        if (Is(i + 1, e, Tok::Dot) && Is(i + 2, e, Tok::Ident)) {
            if (Cell member = FindVariable(m_t[i].text + L"." + m_t[i + 2].text)) {
                i += 3;
                return member;
            }
        }
        if (Cell cell = FindVariable(m_t[i].text)) {
            ++i;
            return cell;
        }
        return nullptr;
    }

    // append variable item; or a call of a script function: f(), f arg ...
    // keyword:value ...
    R ParseCall(std::size_t& i, std::size_t e, FPValue& v)
    {
        // A script's own variable called append takes precedence over the built-in one.
        if (IsIdent(m_t[i], L"append") && Is(i + 1, e, Tok::Ident) && !FindVariable(m_t[i].text)) {
            std::size_t j = i + 1;
            Cell target = FindNamed(j, e);
            if (!target || target->type != TYPE_VALUE_ARRAY)
                return Fail(L"Runtime error: append needs an array variable");
            FPValue item;
            const R r = ParsePrimary(j, e, item);
            if (r != R::Ok)
                return r == R::NoParse ? Fail(L"Syntax error: append needs a value") : r;
            // Changes the variable's own cell: with list holding #(1, 2), "append list 3" leaves
            // #(1, 2, 3) in it and has that array as its value.
            target->a.push_back(std::move(item));
            v = *target;
            i = j;
            return R::Ok;
        }
        std::size_t j = i;
        Cell cell = FindNamed(j, e);
        // A name that holds something other than a function is not a call; ParsePrimary then reads
        // it as a value.
        if (!cell || cell->type != TYPE_SCRIPT_FUNCTION)
            return R::NoParse;
        std::vector<FPValue> args;
        std::vector<std::pair<std::wstring, FPValue>> keywords;
        if (Is(j, e, Tok::LParen) && Is(j + 1, e, Tok::RParen)) {
            j += 2;
        } else {
            const std::size_t start = j;
            while (CanStartPrimary(j, e)) {
                // Tested before the positional case, because a keyword's name is an identifier and
                // would otherwise be read as a variable.
                if (Is(j, e, Tok::Ident) && Is(j + 1, e, Tok::Colon)) {
                    std::pair<std::wstring, FPValue> keyword{m_t[j].text, FPValue()};
                    j += 2;
                    const R r = ParsePrimary(j, e, keyword.second);
                    if (r != R::Ok)
                        return r == R::NoParse ? Fail(L"Syntax error: no value for keyword " + keyword.first) : r;
                    keywords.push_back(std::move(keyword));
                    continue;
                }
                FPValue arg;
                const R r = ParsePrimary(j, e, arg);
                if (r != R::Ok)
                    return r;
                args.push_back(std::move(arg));
            }
            if (j == start)
                return R::NoParse; // the function itself, not a call
        }
        // A copy, because the body may assign to the very variable that holds the function.
        const FPValue function = *cell;
        std::wstring message;
        if (!CallFunctionValue(function, args, keywords, {}, v, message))
            return Fail(message);
        i = j;
        return R::Ok;
    }

    // fn name positional... keyword:[default]... = body
    R DefineFunction(std::size_t b, std::size_t e, const std::wstring& prefix, int tag, FPValue& v)
    {
        // b stands on the word fn. prefix is the structure's name for a method and empty for a
        // plain function. The body is stored as tokens and not evaluated, so mistakes in it show
        // up at the first call.
        std::size_t i = b + 1;
        if (!Is(i, e, Tok::Ident))
            return R::NoParse;
        auto function = std::make_shared<ScriptFunctionObject>();
        function->name = m_t[i].text;
        function->tag = tag;
        ++i;
        while (i < e && !(Is(i, e, Tok::Other) && m_t[i].text == L"=")) {
            if (!Is(i, e, Tok::Ident))
                return Fail(L"Syntax error: bad parameter in the definition of " + function->name);
            const std::wstring param = m_t[i].text;
            if (Is(i + 1, e, Tok::Colon)) {
                i += 2;
                FPValue defaultValue;
                // The default is optional. In "fn f a: b:2 = ..." the name after "a:" is itself a
                // keyword, so a gets an undefined default and b gets 2.
                if (!(Is(i, e, Tok::Other) && m_t[i].text == L"=") && CanStartPrimary(i, e) &&
                    !(Is(i, e, Tok::Ident) && Is(i + 1, e, Tok::Colon))) {
                    const R r = ParsePrimary(i, e, defaultValue);
                    if (r != R::Ok)
                        return r;
                }
                function->keywordParams.emplace_back(param, defaultValue);
            } else {
                function->params.push_back(param);
                ++i;
            }
        }
        if (i >= e)
            return Fail(L"Syntax error: no body in the definition of " + function->name);
        ++i;
        // The body may begin on the line after the equals sign.
        SkipSeps(i, e);
        if (i >= e)
            return Fail(L"Syntax error: no body in the definition of " + function->name);
        // The function can outlive the text being run, so it takes its own copy; the token offsets
        // stay valid because the copy is identical.
        function->source = std::make_shared<const std::wstring>(m_src);
        function->body.assign(m_t.begin() + static_cast<std::ptrdiff_t>(i),
                              m_t.begin() + static_cast<std::ptrdiff_t>(e));
        v.Clear();
        v.type = TYPE_SCRIPT_FUNCTION;
        v.s = function->name;
        // ptr gives access and owned keeps the object alive. Both have to be set together, since
        // FunctionOf reads ptr alone.
        v.ptr = function.get();
        v.owned = function;
        // Not declared local, so a function defined inside another one becomes a global unless a
        // local of that name exists.
        AssignVariable(prefix.empty() ? function->name : prefix + L"." + function->name, v, false);
        return R::Ok;
    }

    // struct Name (fn a ... = ..., fn b ... = ...): methods reached as
    // Name.a.
    R DefineStruct(std::size_t b, std::size_t e, FPValue& v)
    {
        // Cuts the bracketed list at its outer commas and defines each piece as a function under
        // the structure's name. Methods defined before a faulty one stay defined.
        std::size_t i = b + 1;
        SkipSeps(i, e);
        if (!Is(i, e, Tok::Ident))
            return R::NoParse;
        const std::wstring name = m_t[i].text;
        ++i;
        SkipSeps(i, e);
        if (!Is(i, e, Tok::LParen) || Matching(i, e) != e - 1)
            return R::NoParse;
        std::size_t member = i + 1;
        int depth = 0;
        // Runs up to and including the closing parenthesis, which ends the last method just as a
        // comma ends the others. It is left out of the depth count for that reason.
        for (std::size_t k = i + 1; k <= e - 1; ++k) {
            const bool last = k == e - 1;
            if (!last && Opens(m_t[k].kind))
                ++depth;
            else if (!last && Closes(m_t[k].kind))
                --depth;
            if (last || (depth == 0 && m_t[k].kind == Tok::Comma)) {
                std::size_t start = member;
                // Separators around a method are cut off at both ends, since DefineFunction
                // expects to find the word fn at its first index.
                SkipSeps(start, k);
                std::size_t end = k;
                while (end > start && m_t[end - 1].kind == Tok::Sep)
                    --end;
                if (start < end) {
                    if (!(IsIdent(m_t[start], L"fn") || IsIdent(m_t[start], L"function")))
                        return Fail(L"Syntax error: only methods are supported in struct " + name);
                    FPValue method;
                    const R r = DefineFunction(start, end, name, platform::kStructMethodTag, method);
                    if (r != R::Ok)
                        return r == R::NoParse ? Fail(L"Syntax error: in struct " + name) : r;
                }
                member = k + 1;
            }
        }
        // No value stands for the structure itself; just the Name.method variables exist.
        v.Clear();
        return R::Ok;
    }

    // Reads one value without following operators. Names are tried as literals first, then as
    // interfaces with a function after the point, then as variables.
    R ParsePrimary(std::size_t& i, std::size_t e, FPValue& v)
    {
        SkipSeps(i, e);
        if (i >= e)
            return R::NoParse;
        const Token& t = m_t[i];
        switch (t.kind) {
        case Tok::Number:
            LoadNumber(t, 1, v);
            ++i;
            return R::Ok;
        case Tok::Minus:
            // A minus is understood in front of a literal number and not in front of a name or
            // bracket.
            if (!Is(i + 1, e, Tok::Number))
                return R::NoParse;
            LoadNumber(m_t[i + 1], -1, v);
            i += 2;
            return R::Ok;
        case Tok::String:
            v.LoadString(t.text.c_str());
            ++i;
            return R::Ok;
        case Tok::Dollar:
            v.Clear();
            v.type = TYPE_NODE_PATH;
            v.s = t.text;
            // NodeProperty expects the index right after the path, because it compares the next
            // token with the one before it.
            ++i;
            return NodeProperty(i, e, v);
        case Tok::HashParen:
            return ParseArray(i, e, v);
        case Tok::HashBrace:
            return ParseBitArray(i, e, v);
        case Tok::LBracket:
            return ParsePoint3(i, e, v);
        case Tok::LParen: {
            const std::size_t close = Matching(i, e);
            // Two or more statements make a block; a single one is handled below as a bracketed
            // expression.
            if (close < e && SplitStatements(m_t, i + 1, close).size() > 1) {
                // A block: its statements in turn, valued as the last.
                v.Clear();
                if (!RunStatements(i + 1, close, v))
                    return R::Error;
                i = close + 1;
                return R::Ok;
            }
            std::size_t j = i + 1;
            R r = ParseExpr(j, e, v);
            if (r != R::Ok)
                return r;
            // The closing bracket may stand on a later line.
            SkipSeps(j, e);
            if (!Is(j, e, Tok::RParen))
                return R::NoParse;
            i = j + 1;
            return R::Ok;
        }
        case Tok::Ident: {
            const std::wstring word = Lower(t.text);
            if (word == L"true" || word == L"false") {
                v.LoadBool(word == L"true");
                ++i;
                return R::Ok;
            }
            if (word == L"undefined") {
                v.Clear();
                ++i;
                return R::Ok;
            }
            // Without a name after the point there is no function to call, and the name is looked
            // up as a variable further down.
            if (Is(i + 1, e, Tok::Dot) && Is(i + 2, e, Tok::Ident)) {
                if (FPInterfaceDesc* desc = platform::FindPublishedInterface(t.text))
                    return CallPublished(i, e, desc, v);
            }
            std::wstring display;
            if (FindInterface(t.text, &display) && Is(i + 1, e, Tok::Dot) && Is(i + 2, e, Tok::Ident))
                return CallInterface(i, e, display, v);
            if (Cell cell = FindNamed(i, e)) {
                v = *cell;
                return R::Ok;
            }
            return R::NoParse;
        }
        case Tok::Other:
            if (!IsName(i, e))
                return R::NoParse;
            v.Clear();
            v.type = TYPE_NAME;
            v.s = m_t[i + 1].text;
            i += 2;
            return R::Ok;
        default:
            return R::NoParse;
        }
    }

    // $Name.baseObject (the object at the bottom of the node's stack) and
    // $Name.modifiers[n] (1: the top of the stack; undefined past its end),
    // as the host's scripts reach the objects and modifiers of a node. v
    // holds the node path; any other text after it is left alone.
    R NodeProperty(std::size_t& i, std::size_t e, FPValue& v)
    {
        // The point has to touch the path; with a space between them, it is not read as a
        // property.
        if (!Is(i, e, Tok::Dot) || !Is(i + 1, e, Tok::Ident) || m_t[i].begin != m_t[i - 1].end)
            return R::Ok;
        const std::wstring property = Lower(m_t[i + 1].text);
        const bool base = property == L"baseobject";
        // Understands a literal integer index alone. With a variable in the brackets, the text is
        // left for the caller.
        const bool modifiers = property == L"modifiers" && Is(i + 2, e, Tok::LBracket) &&
                               Is(i + 3, e, Tok::Number) && m_t[i + 3].isInt && Is(i + 4, e, Tok::RBracket);
        if (!base && !modifiers)
            return R::Ok;
        INode* node = GetINodeByName(GetCOREInterface(), v.s.c_str());
        if (!node)
            return Fail(L"Unknown property: \"" + m_t[i + 1].text + L"\" in undefined");
        ReferenceTarget* target = nullptr;
        if (base) {
            Object* object = node->GetObjectRef();
            target = object ? object->FindBaseObject() : nullptr;
            i += 2;
        } else {
            const double index = m_t[i + 3].number;
            // Scripts count from 1 and GetModifier from 0, so modifiers[1] asks for
            // GetModifier(0). An index outside the stack leaves target null, which gives
            // undefined.
            if (index >= 1 && index <= node->NumModifiers())
                target = node->GetModifier(static_cast<int>(index) - 1);
            // Steps over the point, the name, the opening bracket, the number and the closing
            // bracket.
            i += 5;
        }
        // Comes after the lookup, because the node's name is read from v itself.
        v.Clear();
        if (target) {
            v.type = TYPE_REFTARG;
            v.ptr = target;
        }
        return R::Ok;
    }

    // A whole number too large for an int becomes a float, so 3000000000 is loaded as 3e+09. The
    // check looks at the number without its sign, which makes -2147483648 a float as well.
    static void LoadNumber(const Token& t, int sign, FPValue& v)
    {
        if (t.isInt && t.number <= 2147483647.0)
            v.LoadInt(sign * static_cast<int>(t.number));
        else
            v.LoadFloat(static_cast<float>(sign * t.number));
    }

    // Elements are full expressions and may be calls. i moves at the end alone, so a failed
    // attempt leaves the caller's position as it was.
    R ParseArray(std::size_t& i, std::size_t e, FPValue& v)
    {
        std::size_t j = i + 1;
        std::vector<FPValue> items;
        SkipSeps(j, e);
        if (Is(j, e, Tok::RParen)) {
            v.LoadArray({});
            i = j + 1;
            return R::Ok;
        }
        // A comma must be followed by another element; "#(1,)" is not understood.
        while (true) {
            FPValue item;
            R r = ParseExpr(j, e, item);
            if (r != R::Ok)
                return r;
            items.push_back(std::move(item));
            SkipSeps(j, e);
            if (Is(j, e, Tok::Comma)) {
                ++j;
                continue;
            }
            if (Is(j, e, Tok::RParen))
                break;
            return R::NoParse;
        }
        v.LoadArray(std::move(items));
        i = j + 1;
        return R::Ok;
    }

    R ParseBitArray(std::size_t& i, std::size_t e, FPValue& v)
    {
        std::size_t j = i + 1;
        std::vector<int> bits;
        // Reads one literal index from 1 to 10000000 and steps past it. The limit also bounds how
        // many entries a single range can add.
        auto index = [&](int& out) {
            SkipSeps(j, e);
            if (!Is(j, e, Tok::Number) || !m_t[j].isInt || m_t[j].number < 1 || m_t[j].number > 1e7)
                return false;
            out = static_cast<int>(m_t[j].number);
            ++j;
            return true;
        };
        SkipSeps(j, e);
        if (!Is(j, e, Tok::RBrace)) {
            while (true) {
                int from = 0;
                if (!index(from))
                    return R::NoParse;
                int to = from;
                if (Is(j, e, Tok::DotDot)) {
                    ++j;
                    // A range that runs backwards, such as 5..3, is not understood.
                    if (!index(to) || to < from)
                        return R::NoParse;
                }
                // Ranges are written out in full: #{1..3, 7} gives 1, 2, 3 and 7. Overlaps do no
                // harm, since LoadBitArray sorts and drops repeats.
                for (int k = from; k <= to; ++k)
                    bits.push_back(k);
                SkipSeps(j, e);
                if (Is(j, e, Tok::Comma)) {
                    ++j;
                    continue;
                }
                if (Is(j, e, Tok::RBrace))
                    break;
                return R::NoParse;
            }
        }
        v.LoadBitArray(std::move(bits));
        i = j + 1;
        return R::Ok;
    }

    R ParsePoint3(std::size_t& i, std::size_t e, FPValue& v)
    {
        std::size_t j = i + 1;
        float p[3];
        for (int k = 0; k < 3; ++k) {
            FPValue c;
            R r = ParseExpr(j, e, c);
            if (r != R::Ok)
                return r;
            // Integers are widened, so [1, 2.5, 3] works; a part of another type makes the whole
            // text not understood.
            if (c.type == TYPE_INT)
                p[k] = static_cast<float>(c.i);
            else if (c.type == TYPE_FLOAT)
                p[k] = c.f;
            else
                return R::NoParse;
            SkipSeps(j, e);
            // A comma must follow the first two parts and the closing bracket the third, so a pair
            // like [1, 2] is refused.
            if (!Is(j, e, k < 2 ? Tok::Comma : Tok::RBracket))
                return R::NoParse;
            ++j;
        }
        v.LoadPoint3(p[0], p[1], p[2]);
        i = j;
        return R::Ok;
    }

    // Interface.Function() or Interface.Function arg arg ...
    R CallInterface(std::size_t& i, std::size_t e, const std::wstring& ifaceName, FPValue& v)
    {
        // The caller has checked that i stands on the interface's name, with a point and the
        // function's name after it.
        const std::wstring fnName = m_t[i + 2].text;
        std::size_t j = i + 3;
        std::vector<FPValue> args;
        if (Is(j, e, Tok::LParen) && Is(j + 1, e, Tok::RParen)) {
            j += 2;
        } else {
            while (CanStartPrimary(j, e)) {
                FPValue arg;
                R r = ParsePrimary(j, e, arg);
                if (r != R::Ok)
                    return r;
                args.push_back(std::move(arg));
            }
            if (args.empty())
                return R::NoParse; // a property read: not understood here
        }
        platform::ScriptFunction fn;
        // Looked up after the arguments are read, so calls among the arguments have already run
        // when the name turns out to be unknown.
        if (!FindFunction(ifaceName, fnName, fn))
            return Fail(L"Unknown property: \"" + fnName + L"\" in <Interface:" + ifaceName + L">");
        FPValue result;
        std::wstring message;
        // A function that fails without a message gets a general one with its name, because an
        // empty error would count as already reported.
        if (!fn(args, result, message))
            return Fail(message.empty() ? L"Runtime error: " + ifaceName + L"." + fnName + L" failed" : message);
        v = std::move(result);
        i = j;
        return R::Ok;
    }

    // A #name value.
    bool IsName(std::size_t i, std::size_t e) const
    {
        // The name has to follow the # directly; "# name" is not a name value.
        return Is(i, e, Tok::Other) && m_t[i].text == L"#" && Is(i + 1, e, Tok::Ident) &&
               m_t[i + 1].begin == m_t[i].end;
    }

    // A function of a function-publishing interface: Interface.Function(),
    // or Interface.Function arg arg ... keyword:value ...
    R CallPublished(std::size_t& i, std::size_t e, FPInterfaceDesc* desc, FPValue& v)
    {
        // Works like CallInterface but also takes keyword arguments, and it finds the function in
        // the interface's descriptor instead of the registry.
        const std::wstring fnName = m_t[i + 2].text;
        std::size_t j = i + 3;
        std::vector<FPValue> args;
        std::vector<platform::KeywordArgument> keywords;
        if (Is(j, e, Tok::LParen) && Is(j + 1, e, Tok::RParen)) {
            j += 2;
        } else {
            while (CanStartPrimary(j, e)) {
                if (Is(j, e, Tok::Ident) && Is(j + 1, e, Tok::Colon)) {
                    platform::KeywordArgument keyword;
                    keyword.name = m_t[j].text;
                    j += 2;
                    R r = ParsePrimary(j, e, keyword.value);
                    if (r != R::Ok)
                        return r == R::NoParse ? Fail(L"Syntax error: no value for keyword " + keyword.name) : r;
                    keywords.push_back(std::move(keyword));
                    continue;
                }
                FPValue arg;
                R r = ParsePrimary(j, e, arg);
                if (r != R::Ok)
                    return r;
                args.push_back(std::move(arg));
            }
        }
        // Comparing j tells the two cases apart: "()" moves it by two tokens, a bare property does
        // not move it.
        if (args.empty() && keywords.empty() && j == i + 3)
            return R::NoParse; // a property read: not understood here
        FPFunctionDef* function = desc->FindFunction(fnName.c_str());
        if (!function)
            return Fail(L"Unknown property: \"" + fnName + L"\" in <Interface:" + desc->internal_name.str() + L">");
        FPValue result;
        std::wstring message;
        if (!platform::CallPublishedFunction(desc, function, args, keywords, result, message))
            return Fail(message);
        v = std::move(result);
        i = j;
        return R::Ok;
    }

    R MacrosRun(std::size_t i, std::size_t e, FPValue& v)
    {
        // Expects two strings and nothing after them; another form is reported to the listener as
        // run.
        FPValue category, name;
        R r = ParsePrimary(i, e, category);
        if (r != R::Ok)
            return r;
        r = ParsePrimary(i, e, name);
        if (r != R::Ok)
            return r;
        if (!AtEnd(i, e) || category.type != TYPE_STRING || name.type != TYPE_STRING)
            return R::NoParse;
        MacroDir& dir = GetMacroScriptDir();
        // An exact match wins, so two macros whose names differ in case alone can both be reached.
        MacroEntry* entry = dir.FindMacro(category.s.c_str(), name.s.c_str());
        if (!entry) {
            // Script names compare ignoring case.
            for (int id = 0; id < dir.Count() && !entry; ++id) {
                // Slots of removed macros give null and are passed over.
                MacroEntry* m = dir.GetMacro(static_cast<MacroID>(id));
                if (m && Lower(m->GetCategory()) == Lower(category.s) && Lower(m->GetName()) == Lower(name.s))
                    entry = m;
            }
        }
        if (!entry)
            return Fail(L"Runtime error: no macro script \"" + name.s + L"\" in category \"" + category.s + L"\"");
        if (!dir.ExecuteMacroScript(entry->GetID())) {
            error.clear(); // the macro's own run has reported its error
            return R::Error;
        }
        v.LoadBool(true);
        return R::Ok;
    }

    R ExecuteAction(std::size_t i, std::size_t e, FPValue& v)
    {
        FPValue context, action;
        R r = ParsePrimary(i, e, context);
        if (r != R::Ok)
            return r;
        r = ParsePrimary(i, e, action);
        if (r != R::Ok)
            return r;
        if (!AtEnd(i, e) || context.type != TYPE_INT)
            return R::NoParse;
        int actionId = 0;
        if (action.type == TYPE_INT) {
            actionId = action.i;
        } else if (action.type == TYPE_STRING) {
            bool ok = false;
            // The id may come as text, as for macro-style ids: " 42 " is trimmed and gives 42.
            // Text that is no number makes the call return false without an error.
            actionId = QString::fromStdWString(action.s).trimmed().toInt(&ok);
            if (!ok) {
                v.LoadBool(false);
                return R::Ok;
            }
        } else {
            return R::NoParse;
        }
        ActionItem* item = nullptr;
        if (Interface* core = GetCOREInterface()) {
            IActionManager* am = core->GetActionManager();
            // Several tables can belong to one context, so the search goes on until one of them
            // has the id.
            for (int k = 0; k < am->NumActionTables() && !item; ++k) {
                ActionTable* table = am->GetTable(k);
                if (table->GetContextId() == context.i)
                    item = table->GetAction(actionId);
            }
        }
        // Uses Execute and not ExecuteAction, so that the run is recorded. An unknown id, or a
        // missing core interface, gives false.
        v.LoadBool(item && item->Execute());
        return R::Ok;
    }

    R UserSet(std::size_t b, std::size_t e, FPValue& v)
    {
        // Understands valdruneUserSet.method() and nothing else, neither arguments nor a property
        // read.
        if (!Is(b + 1, e, Tok::Dot) || !Is(b + 2, e, Tok::Ident) || !Is(b + 3, e, Tok::LParen) ||
            !Is(b + 4, e, Tok::RParen))
            return R::NoParse;
        std::size_t i = b + 5;
        if (!AtEnd(i, e))
            return R::NoParse;
        const std::wstring method = m_t[b + 2].text;
        bool defined;
        {
            // Released before the method runs, because rebuilding and erasing the menus lock
            // scriptMutex themselves.
            std::lock_guard<std::mutex> lock(scriptMutex);
            defined = userSetDefined;
        }
        if (!defined)
            return Fail(L"Unknown property: \"" + method + L"\" in undefined");
        // updateWheelEvents has no effect beyond being recorded; the other two also change the
        // menu bar.
        static const std::wstring known[] = {L"updateWheelEvents", L"rebuildDefaultMenu", L"eraseMenu"};
        for (const std::wstring& k : known) {
            if (Lower(k) == Lower(method)) {
                {
                    std::lock_guard<std::mutex> lock(scriptMutex);
                    // Records the spelling from the list above, whatever case the script used.
                    userSetCalls.push_back(k);
                }
                WriteListener(L"valdruneUserSet." + k + L"()\n");
                if (k == L"rebuildDefaultMenu")
                    RebuildUserSetMenus();
                else if (k == L"eraseMenu")
                    EraseUserSetMenus();
                v.LoadBool(true);
                return R::Ok;
            }
        }
        return Fail(L"Unknown property: \"" + method + L"\" in #Struct:valdruneUserSet");
    }

    // macroScript Name category:"..." internalCategory:"..." tooltip:"..."
    // buttonText:"..." [other keywords] ( body )
    R DefineMacro(std::size_t b, std::size_t e, FPValue& v)
    {
        std::size_t i = b + 1;
        SkipSeps(i, e);
        if (!(Is(i, e, Tok::Ident) || Is(i, e, Tok::String)))
            return R::NoParse;
        const std::wstring name = m_t[i].text;
        ++i;
        std::map<std::wstring, std::wstring> props;
        std::wstring body;
        bool haveBody = false;
        // Reads keywords in any order until the body's opening parenthesis. Other text in between
        // makes the definition not understood.
        while (true) {
            SkipSeps(i, e);
            if (i >= e)
                break;
            if (Is(i, e, Tok::Ident) && Is(i + 1, e, Tok::Colon)) {
                const std::wstring key = Lower(m_t[i].text);
                i += 2;
                FPValue value;
                std::size_t j = i;
                // Parses with j so that i still stands on the value when it cannot be read. Values
                // that are not strings are read and dropped.
                if (ParsePrimary(j, e, value) == R::Ok) {
                    if (value.type == TYPE_STRING)
                        props[key] = value.s;
                    i = j;
                } else if (i < e) {
                    ++i; // a value of a kind not kept (#name)
                    if (i < e && m_t[i - 1].kind == Tok::Other && m_t[i - 1].text == L"#" && Is(i, e, Tok::Ident))
                        ++i;
                }
                continue;
            }
            if (Is(i, e, Tok::LParen)) {
                const std::size_t close = Matching(i, e);
                if (close >= e)
                    return R::NoParse;
                // Taken as source text and not evaluated, so that comments and line breaks in it
                // survive; it is passed on to the macro directory.
                body = Trim(m_src.substr(m_t[i].end, m_t[close].begin - m_t[i].end));
                haveBody = true;
                i = close + 1;
                break;
            }
            return R::NoParse;
        }
        if (!haveBody || !AtEnd(i, e))
            return R::NoParse;
        // A keyword that was not given yields "" here, since looking it up creates an empty entry.
        const MacroID id = GetMacroScriptDir().AddMacro(
            props[L"category"].c_str(), props[L"internalcategory"].c_str(), name.c_str(), props[L"tooltip"].c_str(),
            props[L"buttontext"].c_str(), body.c_str(), m_fileName.c_str());
        if (id < 0)
            return Fail(L"Runtime error: the macro-script directory is full");
        ++macrosDefined;
        v.LoadInt(id);
        return R::Ok;
    }

    // A reference, not a copy: the text belongs to the caller of the evaluator.
    const std::wstring& m_src;
    std::vector<Token> m_t;
    std::wstring m_fileName;
};

// Checks the arguments, fills a new frame and runs the body with an evaluator of its own.
// Positional arguments must match in number, while keywords may be left out. On failure error
// holds the message and result is cleared.
bool CallFunctionValue(const FPValue& function, const std::vector<FPValue>& positional,
                       const std::vector<std::pair<std::wstring, FPValue>>& keywords,
                       const std::vector<platform::ScriptReferenceArgument>& references, FPValue& result,
                       std::wstring& error)
{
    result.Clear();
    const ScriptFunctionObject* fn = FunctionOf(function);
    if (!fn) {
        error = L"Type error: Call needs function or class, got: " + platform::FormatScriptValue(function);
        return false;
    }
    if (positional.size() != fn->params.size()) {
        error = L"Argument count error: " + fn->name + L" wanted " + std::to_wstring(fn->params.size()) +
                L", got " + std::to_wstring(positional.size());
        return false;
    }
    Frame frame;
    for (std::size_t k = 0; k < positional.size(); ++k)
        frame[Lower(fn->params[k])] = std::make_shared<FPValue>(positional[k]);
    // The defaults are copied into new cells, so a body that changes its parameter does not change
    // the default for the next call.
    for (const auto& [name, value] : fn->keywordParams)
        frame[Lower(name)] = std::make_shared<FPValue>(value);
    // Finds declared keyword parameters alone; a positional parameter cannot be set by its name.
    auto keywordCell = [&](const std::wstring& name) -> Cell* {
        for (const auto& param : fn->keywordParams) {
            if (Lower(param.first) == Lower(name))
                return &frame[Lower(name)];
        }
        return nullptr;
    };
    for (const auto& [name, value] : keywords) {
        Cell* cell = keywordCell(name);
        if (!cell) {
            error = L"Unknown keyword argument: " + name + L": for " + fn->name;
            return false;
        }
        **cell = value;
    }
    // Comes after the keyword values, so a reference wins over a value of the same name. Replacing
    // the cell ties the parameter to the caller's value, which must live until the call returns.
    for (const platform::ScriptReferenceArgument& reference : references) {
        Cell* cell = keywordCell(reference.name);
        if (!cell) {
            error = L"Unknown keyword argument: " + reference.name + L": for " + fn->name;
            return false;
        }
        *cell = Cell(reference.target, [](FPValue*) {}); // the caller's own value
    }
    // Tested before the count goes up, so this way out has nothing to undo.
    if (nesting >= kMaxNesting) {
        error = L"Runtime error: scripts nested too deeply";
        return false;
    }
    // The value keeps its function (and the text the body points into).
    const std::shared_ptr<void> keep = function.owned;
    ++nesting;
    // From here on the body sees this frame and no longer the caller's locals. The pop below runs
    // for success and failure alike, as Run reports errors by its result.
    frames.push_back(&frame);
    // Macros defined by the body get no file name.
    Evaluator evaluator(*fn->source, fn->body, std::wstring());
    const bool ok = evaluator.Run(result);
    frames.pop_back();
    --nesting;
    if (!ok) {
        error = evaluator.error;
        result.Clear();
    }
    return ok;
}

// Runs text; on failure error holds the message ("" when already reported).
bool Evaluate(const std::wstring& text, const std::wstring& fileName, FPValue& value, std::wstring& error,
              int* macrosDefined)
{
    // Tokenizes the whole text first, so an unterminated string on the last line keeps even the
    // first statement from running.
    std::vector<Token> tokens;
    if (!Tokenize(text, tokens, error))
        return false;
    if (nesting >= kMaxNesting) {
        error = L"Runtime error: scripts nested too deeply";
        return false;
    }
    ++nesting;
    Evaluator evaluator(text, std::move(tokens), fileName);
    const bool ok = evaluator.Run(value);
    --nesting;
    if (!ok)
        error = evaluator.error;
    // Filled in on failure as well, since macros defined before the error remain.
    if (macrosDefined)
        *macrosDefined = evaluator.macrosDefined;
    return ok;
}

// Six significant digits, with ".0" added to whole numbers so that they read as floats: 2 gives
// 2.0 and 2.5 stays. Exponents, inf and nan are recognised by their letters and left alone.
std::wstring FormatFloat(float f)
{
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%g", static_cast<double>(f));
    std::wstring s = buffer;
    if (s.find_first_of(L".eninf") == std::wstring::npos)
        s += L".0";
    return s;
}

} // namespace

// Works in three steps: record the run and look up a programmed failure, evaluate, then store the
// outcome. The evaluation runs without scriptMutex, because a script may call back into this
// function.
bool ExecuteMAXScriptScript(const MCHAR* script, bool quietErrors, FPValue* result, bool logQuietErrors)
{
    // A null script is treated as empty text and still recorded.
    const std::wstring text = script ? script : L"";
    std::size_t index;
    std::wstring error;
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(scriptMutex);
        scriptRuns.push_back({text, quietErrors, logQuietErrors, false});
        // An index and not a reference, because nested runs append to the vector and may move its
        // entries.
        index = scriptRuns.size() - 1;
        // A queued failure goes before one tied to the text. In both cases the script is not
        // evaluated.
        if (!failNext.empty()) {
            error = failNext.front();
            failNext.pop_front();
            failed = true;
        } else {
            auto it = failingTexts.find(Trim(text));
            if (it != failingTexts.end()) {
                error = it->second;
                failed = true;
            }
        }
    }
    FPValue value;
    if (!failed)
        failed = !Evaluate(text, std::wstring(), value, error, nullptr);
    {
        std::lock_guard<std::mutex> lock(scriptMutex);
        // The programmed value replaces the script's own, but the script has run with its effects.
        // A failed run leaves the queue as it is.
        if (!failed && !nextResults.empty()) {
            value = nextResults.front();
            nextResults.pop_front();
        }
        // The records may have been cleared while the script ran.
        if (index < scriptRuns.size())
            scriptRuns[index].succeeded = !failed;
        // A quiet error goes to the log if asked for, and one that is not quiet goes to the
        // listener below. An empty message was reported before and goes to neither.
        if (failed && !error.empty() && quietErrors && logQuietErrors)
            quietErrorLog += error + L"\n";
    }
    if (failed && !error.empty() && !quietErrors)
        WriteListener(L"-- " + error + L"\n");
    // result is optional. After a failure it is cleared, so no earlier value is mistaken for the
    // outcome.
    if (result) {
        if (failed)
            result->Clear();
        else
            *result = value;
    }
    return !failed;
}

namespace platform {

void PublishScriptFunction(const std::wstring& interfaceName, const std::wstring& functionName,
                           ScriptFunction function)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    PublishedInterface& iface = interfaces[Lower(interfaceName)];
    // The first publication decides how the interface's name is shown. Publishing a function again
    // replaces it.
    if (iface.name.empty())
        iface.name = interfaceName;
    iface.functions[Lower(functionName)] = {functionName, std::move(function)};
}

void UnpublishScript(const std::wstring& interfaceName, const std::wstring& functionName)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = interfaces.find(Lower(interfaceName));
    if (it == interfaces.end())
        return;
    // An empty function name removes the whole interface. Removing its functions one by one leaves
    // an interface without functions, which still counts as published.
    if (functionName.empty())
        interfaces.erase(it);
    else
        it->second.functions.erase(Lower(functionName));
}

bool IsScriptInterfacePublished(const std::wstring& interfaceName)
{
    return FindInterface(interfaceName, nullptr);
}

// Gives the form the listener shows, close to how a script would write the value. Arrays, matrices
// and boxes call it again for their parts.
std::wstring FormatScriptValue(const FPValue& value)
{
    switch (value.type) {
    case TYPE_INT:
        return std::to_wstring(value.i);
    case TYPE_FLOAT:
        return FormatFloat(value.f);
    case TYPE_BOOL:
        return value.b ? L"true" : L"false";
    case TYPE_STRING: {
        std::wstring out = L"\"";
        // Quotes and backslashes get a backslash and a line break becomes \n, so the result stays
        // on one line for it: a"b is shown as "a\"b".
        for (wchar_t c : value.s) {
            if (c == L'"' || c == L'\\')
                out += L'\\';
            if (c == L'\n') {
                out += L"\\n";
                continue;
            }
            out += c;
        }
        return out + L"\"";
    }
    case TYPE_NODE_PATH:
        return L"$" + value.s;
    case TYPE_NAME:
        return L"#" + value.s;
    case TYPE_POINT3:
        return L"[" + FormatFloat(value.p[0]) + L"," + FormatFloat(value.p[1]) + L"," + FormatFloat(value.p[2]) +
               L"]";
    case TYPE_VALUE_ARRAY: {
        std::wstring out = L"#(";
        for (std::size_t k = 0; k < value.a.size(); ++k) {
            if (k)
                out += L", ";
            out += FormatScriptValue(value.a[k]);
        }
        return out + L")";
    }
    case TYPE_BITARRAY: {
        std::wstring out = L"#{";
        std::size_t k = 0;
        bool firstRun = true;
        // Folds neighbours into runs: 1, 2, 3, 7 is shown as #{1..3, 7}. It needs the ascending
        // order that LoadBitArray produces.
        while (k < value.bits.size()) {
            std::size_t run = k;
            while (run + 1 < value.bits.size() && value.bits[run + 1] == value.bits[run] + 1)
                ++run;
            if (!firstRun)
                out += L", ";
            firstRun = false;
            out += std::to_wstring(value.bits[k]);
            if (run > k)
                out += L".." + std::to_wstring(value.bits[run]);
            k = run + 1;
        }
        return out + L"}";
    }
    case TYPE_SCRIPT_FUNCTION:
        return value.s + L"()";
    case TYPE_REFTARG: {
        // An object or modifier a script holds: its class, as the host
        // shows one ("Editable Poly", "Edit Poly").
        if (!value.ptr)
            return L"undefined";
        WStr name;
        static_cast<ReferenceTarget*>(value.ptr)->GetClassName(name, true);
        return name.str();
    }
    case TYPE_MATRIX3: {
        std::wstring out = L"(matrix3";
        for (const FPValue& row : value.a)
            out += L" " + FormatScriptValue(row);
        return out + L")";
    }
    case TYPE_BOX3:
        // Both corners have to be present, otherwise the box is shown without them.
        return L"(box3 " + (value.a.size() == 2 ? FormatScriptValue(value.a[0]) + L" " + FormatScriptValue(value.a[1])
                                                : std::wstring()) +
               L")";
    default:
        return L"undefined";
    }
}

bool CallScriptFunction(const FPValue& function, const std::vector<FPValue>& positional,
                        const std::vector<std::pair<std::wstring, FPValue>>& keywords,
                        const std::vector<ScriptReferenceArgument>& references, FPValue& result, std::wstring& error)
{
    return CallFunctionValue(function, positional, keywords, references, result, error);
}

// Lets a caller check a callback before using it. When the value is no script function, it returns
// false and leaves both outputs untouched.
bool ScriptFunctionShape(const FPValue& function, int& positionalCount, int& classTag)
{
    const ScriptFunctionObject* fn = FunctionOf(function);
    if (!fn)
        return false;
    positionalCount = static_cast<int>(fn->params.size());
    classTag = fn->tag;
    return true;
}

// Returns a copy taken under the lock, or an empty value for an unknown name. Locals of running
// functions are not looked at.
FPValue GetScriptGlobal(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(globalsMutex);
    auto found = Globals().find(Lower(name));
    return found == Globals().end() || !found->second ? FPValue() : *found->second;
}

// Writes into an existing cell, so code that already holds that cell sees the new value.
void SetScriptGlobal(const std::wstring& name, const FPValue& value)
{
    std::lock_guard<std::mutex> lock(globalsMutex);
    Cell& cell = Globals()[Lower(name)];
    if (!cell)
        cell = std::make_shared<FPValue>();
    *cell = value;
}

} // namespace platform

namespace platform::maxdetail {

// Is not recorded among the script runs. After -1, macros defined ahead of the failing statement
// stay in the directory.
int DefineMacrosFromText(const std::wstring& text, const std::wstring& fileName)
{
    FPValue value;
    std::wstring error;
    int defined = 0;
    if (!Evaluate(text, fileName, value, error, &defined)) {
        if (!error.empty())
            WriteListener(L"-- " + error + L"\n");
        return -1;
    }
    return defined;
}

void ResetScripts()
{
    // Published interfaces stay: they stand for loaded code.
    std::lock_guard<std::mutex> lock(scriptMutex);
    scriptRuns.clear();
    nextResults.clear();
    failNext.clear();
    failingTexts.clear();
    quietErrorLog.clear();
    userSetDefined = true;
    userSetCalls.clear();
    userSetBarItems.clear(); // the menu manager's items go with its own reset
    // Taken while scriptMutex is held; code that needs both must lock them in this order to avoid
    // a deadlock.
    std::lock_guard<std::mutex> globalsLock(globalsMutex);
    Globals().clear();
}

} // namespace platform::maxdetail

namespace platform::test {

std::vector<ScriptRun> ScriptRuns()
{
    std::lock_guard<std::mutex> lock(scriptMutex);
    return scriptRuns;
}

std::vector<std::wstring> ScriptTexts()
{
    std::lock_guard<std::mutex> lock(scriptMutex);
    std::vector<std::wstring> out;
    for (const ScriptRun& r : scriptRuns)
        out.push_back(r.text);
    return out;
}

void ClearScriptRuns()
{
    std::lock_guard<std::mutex> lock(scriptMutex);
    scriptRuns.clear();
}

// Results queue up: two calls set the values for the next two successful runs.
void SetNextScriptResult(const FPValue& value)
{
    std::lock_guard<std::mutex> lock(scriptMutex);
    nextResults.push_back(value);
}

void FailNextScript(const std::wstring& message)
{
    std::lock_guard<std::mutex> lock(scriptMutex);
    failNext.push_back(message);
}

void SetFailingScript(const std::wstring& text, const std::wstring& message)
{
    std::lock_guard<std::mutex> lock(scriptMutex);
    // Trimmed here as at the lookup, so blanks around the text do not matter, though case and
    // inner spacing do.
    failingTexts[Trim(text)] = message;
}

// Drops programmed outcomes alone; the records of past runs and the quiet log stay.
void ClearScriptProgramming()
{
    std::lock_guard<std::mutex> lock(scriptMutex);
    nextResults.clear();
    failNext.clear();
    failingTexts.clear();
}

std::wstring QuietErrorLog()
{
    std::lock_guard<std::mutex> lock(scriptMutex);
    return quietErrorLog;
}

void SetUserSetDefined(bool defined)
{
    std::lock_guard<std::mutex> lock(scriptMutex);
    userSetDefined = defined;
}

std::vector<std::wstring> UserSetCalls()
{
    std::lock_guard<std::mutex> lock(scriptMutex);
    return userSetCalls;
}

// Behaves like a line typed into the listener: its value is written after it. An error has been
// written by then, because the run is not quiet.
bool RunListenerLine(const std::wstring& line)
{
    FPValue value;
    const bool ok = ExecuteMAXScriptScript(line.c_str(), false, &value, true);
    if (ok)
        WriteListener(FormatScriptValue(value) + L"\n");
    return ok;
}

} // namespace platform::test
