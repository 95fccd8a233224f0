// Tests of movie handles, values, callables, external-interface dispatch and translation.
#include "ui/gfx_movie.h"

#include <gtest/gtest.h>

#include <memory>

#include "shim/d3d9/d3d9_objects.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::GFx {
namespace {

using Testing::UiTest;

TEST(GfxValueTest, StringValuesOwnTheirStrings) {
    Value a("first");
    Value b = a;
    // b was copied before this change, so a buffer shared between the two would show up as
    // "changed" in b.
    a = Value("changed");
    EXPECT_EQ(b.GetString(), "first");
    {
        // Here the source turns into a number while its copy lives on, so c must not depend on the
        // string b has dropped.
        Value c = b;
        b = Value::Number(2);
        EXPECT_EQ(c.GetString(), "first");
    }
    Value w = Value::Wide(u"wide");
    Value w2 = w;
    w = w;  // self-assignment keeps the value
    EXPECT_EQ(w.GetWideString(), u"wide");
    EXPECT_EQ(w2.GetWideString(), u"wide");
}

TEST(GfxValueTest, ConversionTablesBothWays) {
    // Each row is converted to the kit and back. Wide strings survive only one way: they leave as
    // kWString but return as kNone, just like an undefined value.
    struct Case {
        Value value;
        GFxKit::KitValue::Type kit;
        Value::Type back;  // what the kit value converts back to
    } const cases[] = {
        {Value::Boolean(true), GFxKit::KitValue::kBoolean, Value::kBoolean},
        {Value::Number(2.5), GFxKit::KitValue::kNumber, Value::kNumber},
        {Value("s"), GFxKit::KitValue::kString, Value::kString},
        {Value::Wide(u"w"), GFxKit::KitValue::kWString, Value::kNone},
        {Value(), GFxKit::KitValue::kUndefined, Value::kNone},
    };
    for (const Case& c : cases) {
        GFxKit::KitValue k;
        ToKitValue(c.value, &k);
        EXPECT_EQ(k.type, c.kit);
        EXPECT_EQ(FromKitValue(k).GetType(), c.back);
    }
    // A kit object has no matching Value type, so it must come back as none.
    GFxKit::KitValue object;
    object.type = GFxKit::KitValue::kObject;
    EXPECT_EQ(FromKitValue(object).GetType(), Value::kNone);
}

// Lives outside the test because Count is a plain function and can capture nothing; the test sets
// it to zero before relying on its value.
int calls = 0;
int Count() {
    return ++calls;
}

TEST(DtlFunctionTest, AssignCopiesAndSelfAssignmentKeepsTheTarget) {
    dtl::function<int()> f(&Count);
    dtl::function<int()> g;
    EXPECT_FALSE(g.IsSet());
    g.Assign(f);
    calls = 0;
    EXPECT_EQ(g(), 1);
    int captured = 40;
    dtl::function<int()> h([captured] { return captured + 2; });
    // An Assign that cleared the target before reading the source would lose the lambda here; h
    // must still return 40 + 2.
    h.Assign(h);
    EXPECT_EQ(h(), 42);
    g.Assign(h);
    EXPECT_EQ(g(), 42);
    // Assigning an empty function unsets the target, while g, assigned from h earlier, keeps its
    // own lambda.
    h.Assign(dtl::function<int()>());
    EXPECT_FALSE(h.IsSet());
    EXPECT_EQ(g(), 42);  // g's own copy
}

TEST(DtlFunctionTest, AFunctionEmptiedByAssignmentCopiesAsEmpty) {
    // The use count of this pointer shows how many copies of the lambda are alive: one for the
    // local itself and one for each function holding a copy.
    auto held = std::make_shared<int>(7);
    dtl::function<int()> f = [held] { return *held; };
    dtl::function<int()> g = f;
    EXPECT_EQ(g(), 7);
    f = dtl::function<int()>();  // emptied: it keeps nothing of the lambda it held
    EXPECT_FALSE(f);
    dtl::function<int()> copy = f;
    EXPECT_FALSE(copy);
    copy = g;
    EXPECT_EQ(copy(), 7);
    g = f;
    EXPECT_FALSE(g);
    // Traced: f and g bring the count to 3, emptying f makes it 2, filling copy makes it 3, and
    // emptying g through f brings it back to 2.
    EXPECT_EQ(held.use_count(), 2) << "one copy left in `copy`";
}

TEST_F(UiTest, InvokeConvertsArgumentsAndResults) {
    // A wide string reaches the script as a table with its text in the first element, which is why
    // Kind unwraps tables before returning.
    MovieHandle m = Movie(
        "function Echo(...) return ... end\n"
        "function Count(...) return select('#', ...) end\n"
        "function Wide() return wide('x') end\n"
        "function Kind(v) return type(v) == 'table' and v[1] or type(v) end\n");
    ASSERT_TRUE(m.IsValid());
    Value r;
    EXPECT_TRUE(m.Invoke("Echo", ValueArray{Value("hi")}, &r));
    EXPECT_EQ(r.GetString(), "hi");
    // A wide argument reaches the script unchanged; a wide result comes back as none.
    EXPECT_TRUE(m.Invoke("Kind", ValueArray{Value::Wide(u"\u00e9")}, &r));
    // U+00E9 takes the two bytes C3 A9 in UTF-8, so this checks the characters themselves and not
    // just that something arrived.
    EXPECT_EQ(r.GetString(), "\xc3\xa9");
    EXPECT_TRUE(m.InvokeNoArgs("Wide", &r));
    EXPECT_EQ(r.GetType(), Value::kNone);
    // A null result pointer is allowed when the caller does not want the return value.
    EXPECT_TRUE(m.InvokeNoArgs("Count", nullptr));
    // At most 14 arguments.
    ValueArray fourteen(14, Value::Number(1));
    EXPECT_TRUE(m.Invoke("Count", fourteen, &r));
    EXPECT_EQ(r.GetNumber(), 14);
    // The fifteenth argument crosses the limit. The result is preset to a marker text, so the
    // check below proves that a refused call writes nothing.
    fourteen.push_back(Value::Number(1));
    r = Value("kept");
    EXPECT_FALSE(m.Invoke("Count", fourteen, &r));
    EXPECT_EQ(r.GetString(), "kept");
    // Variables: a missing path empties the caller's value.
    Value v("full");
    EXPECT_FALSE(m.GetVariable("_root.none", &v));
    EXPECT_TRUE(v.IsNone());
    EXPECT_TRUE(m.SetVariable("level", Value::Number(3)));
    // v was emptied by the failed read above, so the 3 can only come from the variable just set.
    EXPECT_TRUE(m.GetVariable("level", &v));
    EXPECT_EQ(v.GetNumber(), 3);
}

TEST_F(UiTest, ReplaceImageTextureTakesOnlyExportedImages) {
    MovieHandle m;
    // The script exports pic as an image and jingle as a sound, and the table supplies a 4 by 4
    // picture for pic, so one movie offers both an accepted and a refused export.
    ui->CreateMovie(&m, "m.gfx",
                    Table("t", {{"m.gfx", "export('pic')\nexport('jingle', 'sound')\n"},
                                {"img://pic", GFxKit::Testing::MakeDds(4, 4)}}),
                    nullptr, 0);
    ASSERT_TRUE(m.IsValid());
    GFxKit::Testing::TestDevice dev;
    D3D9::Texture* t = nullptr;
    ASSERT_EQ(dev.device->CreateTexture(4, 4, 1, 0, D3D9::kFmtA8R8G8B8, D3D9::kPoolManaged, &t),
              D3D9::kOk);
    m.ReplaceImageTexture("jingle", t);
    m.ReplaceImageTexture("nothing", t);
    // The only reference is the test's own: neither the sound export nor the unknown name may take
    // one.
    EXPECT_EQ(t->GetRefCount(), 1u);
    m.ReplaceImageTexture("pic", t);
    // The exported image now holds a second reference beside the test's.
    EXPECT_EQ(t->GetRefCount(), 2u);
    GFxKit::MovieDef* def = m.GetRecord()->view->GetMovieDef();
    EXPECT_EQ(def->GetImage("pic")->AcquireTexture(dev.device), t);
    m.Reset();
    ui->Shutdown();  // the definition goes, and its reference with it
    EXPECT_EQ(t->GetRefCount(), 1u);
    // Gives back the reference that CreateTexture handed to the test.
    t->Release();
}

TEST_F(UiTest, GlobalCallbacksShadowMovieCallbacks) {
    MovieHandle m = Movie(
        "function Call(name, v) return external(name, v) end\n"
        "function CallWide(name) return external(name, wide('w')) end\n");
    // All the callbacks write to this one list, so comparing it shows both which of them ran and
    // in what order.
    std::vector<std::string> seen;
    ui->AddGlobalCallback("Both", GlobalCallback([&seen](const MovieHandle& h, const ValueArray& a) {
                              seen.push_back(std::string("global ") + (h.IsValid() ? "valid" : "none"));
                              // Echoing the first argument makes the winner visible in the result
                              // too: "x" comes from the global callback, "movie" would come from
                              // the movie's.
                              return a.empty() ? Value() : a[0];
                          }));
    m.AddCallback("Both", MovieCallback([&seen](const ValueArray&) {
                      seen.push_back("movie both");
                      return Value("movie");
                  }));
    m.AddCallback("Own", MovieCallback([&seen](const ValueArray& a) {
                      seen.push_back("own " + std::to_string(a.size()) + " " +
                                     std::to_string(a[0].GetType()));
                      return Value::Number(5);
                  }));
    Value r;
    ASSERT_TRUE(m.Invoke("Call", ValueArray{Value("Both"), Value("x")}, &r));
    EXPECT_EQ(r.GetString(), "x");
    // Own exists only in the movie's map, so the dispatch must go past the global map to reach it.
    ASSERT_TRUE(m.Invoke("CallWide", ValueArray{Value("Own")}, &r));
    EXPECT_EQ(r.GetNumber(), 5);
    ASSERT_TRUE(m.Invoke("Call", ValueArray{Value("Nobody"), Value("x")}, &r));
    // No callback sets a return value for Nobody, and the 5 of the previous call must not remain
    // in r.
    EXPECT_TRUE(r.IsNone());
    // Both adds "global valid" because the handle names a live movie. Own adds "own 1 0": one
    // argument, whose type prints as 0 because a wide string converts to none. Nobody adds
    // nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{"global valid", "own 1 0"}));
    // Removing all of the movie's callbacks leaves the global ones.
    m.RemoveCallback(nullptr);
    seen.clear();
    m.Invoke("Call", ValueArray{Value("Both"), Value("y")}, &r);
    m.Invoke("CallWide", ValueArray{Value("Own")}, &r);
    EXPECT_EQ(seen, std::vector<std::string>{"global valid"});
    // The movie's log holds the external calls it fired.
    const auto* log = m.GetCallLog();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->back().kind, GFxKit::CallLogEntry::kExternal);
    // The call to Own is logged although its callback has been removed, so the log shows what the
    // script fired, not what was handled.
    EXPECT_EQ(log->back().name, "Own");
}

TEST(TranslationTest, JoinedKeysTranslateTokenByToken) {
    TranslationHandle table;
    TranslationDesc::Create(&table);
    TranslationDesc::SetText(table, "a", u"Alpha", 0);
    TranslationDesc::SetText(table, "b", u"<font>Beta</font>", 1);
    TranslationDesc::SetText(table, nullptr, u"x", 0);  // ignored
    TranslationDesc::SetText(table, "n", nullptr, 0);   // ignored
    MovieTranslator tr;
    tr.Fill(*table);
    // Keys are split at each @ and the parts joined with spaces. If at least one part is found,
    // unknown parts stay as they are, so x@a@y gives "x Alpha y", while x@y fails as a whole. A
    // leading @ leaves a space, a trailing one adds nothing, and a key ends at an embedded null
    // character.
    struct Case {
        std::u16string key;
        bool found;
        std::u16string text;
        bool html;
    } const cases[] = {
        {u"a", true, u"Alpha", false},
        {u"b", true, u"<font>Beta</font>", true},
        {u"a@b", true, u"Alpha <font>Beta</font>", false},  // no HTML mark on joined texts
        {u"@a", true, u" Alpha", false},
        {u"a@", true, u"Alpha", false},
        {u"x@a@y", true, u"x Alpha y", false},
        {u"x@y", false, u"", false},
        {u"x", false, u"", false},
        {u"", false, u"", false},
        {std::u16string(u"a\0b", 3), true, u"Alpha", false},
    };
    for (const Case& c : cases) {
        std::u16string out;
        // Starts as the opposite of the expected mark, so the check passes only if Translate
        // really writes it.
        bool html = !c.html;
        EXPECT_EQ(tr.Translate(c.key, &out, &html), c.found);
        // For a key that is not found only the return value matters; the outputs are not checked.
        if (!c.found) continue;
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(html, c.html);
    }
    EXPECT_EQ(TranslationDesc::FindText(table, "a"), std::u16string(u"Alpha"));
    EXPECT_EQ(TranslationDesc::FindText(table, "n"), nullptr);
}

TEST(TranslationTest, TagsReplaceUpToFourAndEscapeIntoHtml) {
    TranslationHandle table;
    TranslationDesc::Create(&table);
    TranslationDesc::SetText(table, "plain", u"[A] vs [B] [C] [D] [E]", 0);
    TranslationDesc::SetText(table, "html", u"<font>[PLAYERNAME]</font>", 1);
    // The list ends at the pair of nulls. Of its five tags only the first four are applied, so [E]
    // stays in the text.
    const Game::TextTag five[] = {{u"[A]", u"1"}, {u"[B]", u"2"}, {u"[C]", u"3"},
                                  {u"[D]", u"4"}, {u"[E]", u"5"}, {nullptr, nullptr}};
    TranslationDesc::SetTextWithTags(table, "plain", five);
    EXPECT_EQ(table->GetReplaced().at("plain"), "1 vs 2 3 4 [E]");
    // The stored text is marked as HTML, so the <, > and & of the inserted value are escaped while
    // the quotes and the text's own font tags stay as they are.
    const Game::TextTag name[] = {{u"[PLAYERNAME]", u"<img src='x'>&"}, {nullptr, nullptr}};
    TranslationDesc::SetTextWithTags(table, "html", name);
    EXPECT_EQ(table->GetReplaced().at("html"), "<font>&lt;img src='x'&gt;&amp;</font>");
    TranslationDesc::SetTextWithTags(table, "unknown", name);  // no stored text: ignored
    TranslationDesc::SetTextWithTags(table, nullptr, name);
    EXPECT_EQ(table->GetReplaced().count("unknown"), 0u);
}

TEST_F(UiTest, TranslationIsACopyMadeWhenInstalled) {
    MovieHandle m = Movie("t = text('t', {key = 'ID', font = 'none'})\n");
    TranslationHandle table;
    TranslationDesc::Create(&table);
    TranslationDesc::SetText(table, "ID", u"First", 0);
    m.SetTranslation(&table);
    // Changes the table after the install; the movie must go on showing "First" until the table is
    // installed again.
    TranslationDesc::SetText(table, "ID", u"Second", 0);
    std::u16string out;
    GFxKit::Translator* tr = m.GetRecord()->view->GetTranslator();
    ASSERT_NE(tr, nullptr);
    ASSERT_TRUE(tr->Translate(u"ID", &out, nullptr));
    EXPECT_EQ(out, u"First");
    // tr was fetched before this second install and is used again after it, which works because
    // the record refills the same translator object.
    m.SetTranslation(&table);
    ASSERT_TRUE(tr->Translate(u"ID", &out, nullptr));
    EXPECT_EQ(out, u"Second");
    m.SetTranslation(nullptr);
    EXPECT_EQ(m.GetRecord()->view->GetTranslator(), nullptr);
}

TEST(UiLogTest, OnlyTheMissingFontMessageCallsTheFunction) {
    UiLog log;
    int called = 0;
    // No function is set yet, so this message must pass without a call.
    log.LogMessage("Missing \"$Font_0\" font");
    log.SetFontMissingCallback(dtl::function<void()>([&called] { ++called; }));
    log.LogMessage("%s", "Missing \"$Font_");  // 15 of the 16 characters
    EXPECT_EQ(called, 0);
    // The match is made on the formatted text, not on the format string, and the first 16
    // characters are enough: this call and the next, which has more text after them, bring the
    // count to 2.
    log.LogMessage("%s", "Missing \"$Font_0");
    log.LogMessage("Missing \"%s\" and more", "$Font_0");
    EXPECT_EQ(called, 2);
    log.LogMessage("something else");
    EXPECT_EQ(called, 2);
    // An empty function switches the notice off again, so the matching message below leaves the
    // count at 2.
    log.SetFontMissingCallback(dtl::function<void()>());
    log.LogMessage("Missing \"$Font_0\" font");
    EXPECT_EQ(called, 2);
}

}  // namespace
}  // namespace Prelk::GFx
