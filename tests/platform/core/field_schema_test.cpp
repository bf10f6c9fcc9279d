/*
 * Checks how component fields are registered by name and then set from JSON. The fixture registers
 * Fields, builds a small tree of objects to refer to, and offers read(), which carries a JSON text
 * through the registry's setter into a component. The two table tests call read() and then inspect
 * the component it just made: accepted text must give an empty message and the expected value,
 * refused text a matching message and the untouched default. Reference values are looked up
 * through Paths, which turns a path such as Canvas/Dark into an object. The last test covers a
 * type that supplies its own table, with members and operations of its base.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/world_fixture.h"

namespace platform::core_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using json = nlohmann::json;

// The values run 0, 1, 2 without gaps, and the names given at registration follow the same order,
// so the number 1 and the text 由慢到快 mean the same entry.
enum class Ease : std::int32_t { 無, 由慢到快, 由快到慢 };

// The defaults are odd on purpose: -7, "unset" and one-entry lists are unlike the values the
// tables write, so a test can tell a written field from one left alone. References start out null
// and lists of them empty.
struct Fields : Component {
    bool flag = false;
    std::int32_t count = -7;
    float speed = -7;
    std::string line = "unset";
    Vec2 size{-7, -7};
    Vec3 offset{-7, -7, -7};
    Color tint{-7, -7, -7, -7};
    std::vector<bool> switches{true};
    std::vector<std::int32_t> counts{-7};
    std::vector<float> speeds{-7};
    std::vector<std::string> lines{"unset"};
    std::vector<Vec3> points{{-7, -7, -7}};
    // Starts at the last entry, value 2, so that reading 0 or 1 is a visible change.
    Ease ease = Ease::由快到慢;
    Ref<SceneObject> target;
    Ref<Recorder> partner;
    std::vector<Ref<SceneObject>> group;
    std::vector<Ref<Recorder>> partners;
};

// Paths resolve among the world's objects, inactive ones included, as a loader's would.
class Paths : public FieldContext {
public:
    // Keeps references, not copies, so the world and the registry must outlive this object.
    explicit Paths(const World& world, const ComponentRegistry& registry)
        : world_(world), registry_(registry) {}
    // Splits at the first slash: for "Canvas/Dark" the slash is at 6, the root named "Canvas" is
    // picked, and "Dark" is looked up below it. The first root with a matching name decides; if
    // its find() gives null, later roots of the same name are not tried.
    SceneObject* resolve(std::string_view path) const override {
        const std::size_t slash = path.find('/');
        for (const auto& root : world_.roots()) {
            if (root->name() == path.substr(0, slash)) {
                // Without a slash the whole path was the root's name, and the root itself is the
                // answer. The test must come first, because slash + 1 has no meaning when slash is
                // npos.
                return slash == path.npos ? root.get() : root->find(path.substr(slash + 1));
            }
        }
        // Null is how an unknown root is reported; the "no object at" messages below come from
        // such paths.
        return nullptr;
    }
    // The type must already be registered, as the lookup result is dereferenced straight away. The
    // name returned is the registered one, not the C++ one.
    std::string typeName(std::type_index type) const override {
        return registry_.find(type)->name();
    }

private:
    const World& world_;
    const ComponentRegistry& registry_;
};

// Holds what the table tests share: the registered Fields type, the objects that references point
// at, and the component under test.
class CoreFieldSchemaTest : public WorldFixture {
protected:
    CoreFieldSchemaTest() {
        // Registration has to come before the first addComponent<Fields>() below. The order of
        // these calls is the order fieldNames() must report, and the names for "ease" must stay in
        // step with the enum's values.
        registry.add<Fields>("Fields")
            .field("flag", &Fields::flag)
            .field("count", &Fields::count)
            .field("speed", &Fields::speed)
            .field("line", &Fields::line)
            .field("size", &Fields::size)
            .field("offset", &Fields::offset)
            .field("tint", &Fields::tint)
            .field("switches", &Fields::switches)
            .field("counts", &Fields::counts)
            .field("speeds", &Fields::speeds)
            .field("lines", &Fields::lines)
            .field("points", &Fields::points)
            .field("ease", &Fields::ease, {"無", "由慢到快", "由快到慢"})
            .field("target", &Fields::target)
            .field("partner", &Fields::partner)
            .field("group", &Fields::group)
            .field("partners", &Fields::partners);
        // Canvas holds one child with a Recorder (Dark), one without (Plain) and one inactive
        // (Hidden), so a path can succeed for an object reference yet fail for a Recorder
        // reference.
        SceneObject& canvas = world.createObject("Canvas");
        dark = &spawn("Dark", &canvas);
        plain = &world.createObject("Plain", &canvas);
        SceneObject& hidden = spawn("Hidden", &canvas);
        // An inactive target shows that references are resolved whatever the active state, unlike
        // World::find.
        hidden.setActive(false);
        fields = &world.createObject("Holder").addComponent<Fields>();
    }

    // Reads `text` into field `name` of a fresh component; the error message, empty on success.
    std::string read(const char* name, const char* text) {
        // Each call adds another Fields to the same Holder object and points `fields` at it, so a
        // case starts from the defaults and never sees what an earlier one wrote.
        fields = &fields->object().addComponent<Fields>();
        const FieldSetter* setter = registry.find("Fields")->field(name);
        EXPECT_NE(setter, nullptr) << name;
        // The early return is needed beside the EXPECT, which does not stop the function; an
        // ASSERT cannot be used here because it returns no value.
        if (!setter) {
            return "no such field";
        }
        // The text must be well-formed JSON, since json::parse throws on a syntax error; the bad
        // values tested here are valid JSON of the wrong kind or range.
        const Result<void> set = (*setter)(*fields, json::parse(text), paths);
        return set ? std::string() : set.error();
    }

    SceneObject* dark = nullptr;
    SceneObject* plain = nullptr;
    Fields* fields = nullptr;
    // `world` and `registry` are inherited, so they are constructed before this member binds to
    // them.
    Paths paths{world, registry};
};

// Looks the type up by name, by typeid and through the world, and expects the same ComponentType
// object from each rather than an equal copy.
TEST_F(CoreFieldSchemaTest, FieldsAreListedInDeclarationOrder) {
    const ComponentType& type = *registry.find("Fields");
    EXPECT_THAT(type.fieldNames(),
                ElementsAre("flag", "count", "speed", "line", "size", "offset", "tint", "switches",
                            "counts", "speeds", "lines", "points", "ease", "target", "partner",
                            "group", "partners"));
    // Field names are case-sensitive, and an unknown one gives null instead of an error.
    EXPECT_EQ(type.field("Flag"), nullptr);
    EXPECT_EQ(registry.find(typeid(Fields)), &type);
    EXPECT_EQ(&componentTypeOf<Fields>(world), &type);
    EXPECT_EQ(registry.find("Nothing"), nullptr);
}

// Covers accepted forms, including the shorter ones that fill in missing parts.
TEST_F(CoreFieldSchemaTest, GoodValuesAreRead) {
    struct Case {
        const char* field;
        const char* text;
        // A std::function rather than a plain function pointer, because the reference cases
        // capture `this` to compare with the fixture's objects.
        std::function<bool(const Fields&)> holds;
    };
    // The integer cases include both ends of the 32-bit range. The fractions, such as 2.5, -0.125
    // and 1080.5, are exact in binary, so comparing floats with == is sound here.
    const Case cases[] = {
        {"flag", "true", [](const Fields& f) { return f.flag; }},
        {"count", "42", [](const Fields& f) { return f.count == 42; }},
        {"count", "-2147483648", [](const Fields& f) { return f.count == INT32_MIN; }},
        {"count", "2147483647", [](const Fields& f) { return f.count == INT32_MAX; }},
        {"count", "0", [](const Fields& f) { return f.count == 0; }},
        {"speed", "2.5", [](const Fields& f) { return f.speed == 2.5f; }},
        {"speed", "3", [](const Fields& f) { return f.speed == 3.0f; }},
        {"speed", "-0.125", [](const Fields& f) { return f.speed == -0.125f; }},
        {"line", "\"你好，世界\"", [](const Fields& f) { return f.line == "你好，世界"; }},
        {"line", "\"\"", [](const Fields& f) { return f.line.empty(); }},
        {"size", "[1920, 1080.5]",
         [](const Fields& f) {
             return f.size == Vec2{1920, 1080.5f};
         }},
        {"offset", "[1, 2, 3]",
         [](const Fields& f) {
             return f.offset == Vec3{1, 2, 3};
         }},
        {"offset", "[1, 2]",
         [](const Fields& f) {
             // Two numbers are enough for a Vec3: z becomes 0 and does not keep its former -7.
             return f.offset == Vec3{1, 2, 0};
         }},
        {"tint", "[1, 0.5, 0]",
         [](const Fields& f) {
             // With three numbers alpha becomes 1, that is opaque, and not the former -7.
             return f.tint == Color{1, 0.5f, 0, 1};
         }},
        {"tint", "[1, 0.5, 0, 0.25]",
         [](const Fields& f) {
             return f.tint == Color{1, 0.5f, 0, 0.25f};
         }},
        {"switches", "[true, false, true]",
         [](const Fields& f) {
             // A list replaces the old content: three entries result, not the default one followed
             // by three more.
             return f.switches == std::vector<bool>{true, false, true};
         }},
        {"counts", "[3, -1]",
         [](const Fields& f) {
             return f.counts == std::vector<std::int32_t>{3, -1};
         }},
        {"counts", "[]", [](const Fields& f) { return f.counts.empty(); }},
        {"speeds", "[0.5, 2]",
         [](const Fields& f) {
             return f.speeds == std::vector<float>{0.5f, 2};
         }},
        {"lines", "[\"一\", \"二\"]",
         [](const Fields& f) {
             return f.lines == std::vector<std::string>{"一", "二"};
         }},
        {"points", "[[1, 2], [3, 4, 5]]",
         [](const Fields& f) {
             // Entries follow the rules of a single Vec3, so [1, 2] inside the list also gets z =
             // 0.
             return f.points == std::vector<Vec3>{{1, 2, 0}, {3, 4, 5}};
         }},
        {"ease", "\"無\"", [](const Fields& f) { return f.ease == Ease::無; }},
        {"ease", "\"由慢到快\"", [](const Fields& f) { return f.ease == Ease::由慢到快; }},
        {"ease", "1", [](const Fields& f) { return f.ease == Ease::由慢到快; }},
        {"ease", "0", [](const Fields& f) { return f.ease == Ease::無; }},
        {"target", "{\"ref\": \"Canvas/Dark\"}",
         [this](const Fields& f) { return f.target.get() == dark; }},
        {"target", "{\"ref\": \"Canvas/Hidden\"}",
         [this](const Fields& f) { return f.target.get() == dark->parent()->find("Hidden"); }},
        {"target", "null", [](const Fields& f) { return !f.target; }},
        {"partner", "{\"ref\": \"Canvas/Dark\"}",
         [this](const Fields& f) { return f.partner.get() == dark->getComponent<Recorder>(); }},
        {"partner", "null", [](const Fields& f) { return !f.partner; }},
        {"group", "[{\"ref\": \"Canvas/Plain\"}, null, {\"ref\": \"Canvas\"}]",
         [this](const Fields& f) {
             // A null entry keeps its place: the list has three entries, with the empty reference
             // at index 1 and Canvas still at index 2.
             return f.group.size() == 3 && f.group[0].get() == plain && !f.group[1] &&
                    f.group[2].get() == plain->parent();
         }},
        {"partners", "[null, {\"ref\": \"Canvas/Dark\"}]",
         [this](const Fields& f) {
             // The path names an object, but the reference holds that object's Recorder component.
             return f.partners.size() == 2 && !f.partners[0] &&
                    f.partners[1].get() == dark->getComponent<Recorder>();
         }},
    };
    for (const Case& k : cases) {
        // read() has to run before holds() is asked, because it moves `fields` to the component
        // that received the value.
        EXPECT_EQ(read(k.field, k.text), "") << k.field << " = " << k.text;
        EXPECT_TRUE(k.holds(*fields)) << k.field << " = " << k.text;
    }
}

// Each refused text must do two things: return a message that names the problem, and leave the
// default in place, even where part of the value was good.
TEST_F(CoreFieldSchemaTest, BadValuesAreRejectedWithAMessageAndLeaveTheFieldAlone) {
    struct Case {
        const char* field;
        const char* text;
        // Only a part of the message need match, so some cases give the full text and others just
        // the telling words.
        const char* message;
        std::function<bool(const Fields&)> unchanged;
    };
    // Predicates shared by several cases; each compares with the default declared in Fields.
    const auto count = [](const Fields& f) { return f.count == -7; };
    const auto speed = [](const Fields& f) { return f.speed == -7; };
    const auto offset = [](const Fields& f) { return f.offset == Vec3{-7, -7, -7}; };
    const auto tint = [](const Fields& f) { return f.tint == Color{-7, -7, -7, -7}; };
    const auto ease = [](const Fields& f) { return f.ease == Ease::由快到慢; };
    const auto counts = [](const Fields& f) { return f.counts == std::vector<std::int32_t>{-7}; };
    const auto switches = [](const Fields& f) { return f.switches == std::vector<bool>{true}; };
    // The large counts guard against narrowing before checking: 2^64 - 1 would turn into -1 and
    // 2^64 - 2^31 into -2147483648, both of which look like valid 32-bit values. 1e39 is a fine
    // double but lies beyond the largest float, about 3.4e38. For ease, 1 is accepted while 1.0 is
    // not, and 3 and -1 fall just outside 0 to 2. In lists the message carries the zero-based
    // entry, and good entries before the bad one must not reach the field.
    const Case cases[] = {
        {"flag", "1", "expected true or false, got 1", [](const Fields& f) { return !f.flag; }},
        {"flag", "\"true\"", "expected true or false", [](const Fields& f) { return !f.flag; }},
        {"count", "2147483648", "expected a 32-bit integer, got 2147483648", count},
        {"count", "-2147483649", "expected a 32-bit integer, got -2147483649", count},
        {"count", "18446744073709551615", "expected a 32-bit integer", count},
        {"count", "18446744071562067968", "expected a 32-bit integer", count},  // 2^64 - 2^31
        {"count", "1.5", "expected a 32-bit integer, got 1.5", count},
        {"count", "\"3\"", "expected a 32-bit integer", count},
        {"count", "true", "expected a 32-bit integer", count},
        {"speed", "\"fast\"", "expected a number, got \"fast\"", speed},
        {"speed", "1e39", "expected a number within float range", speed},
        {"speed", "null", "expected a number", speed},
        {"line", "5", "expected a string, got 5",
         [](const Fields& f) { return f.line == "unset"; }},
        {"size", "[1]", "expected [x, y], got [1]",
         [](const Fields& f) {
             return f.size == Vec2{-7, -7};
         }},
        {"offset", "[1]", "expected [x, y, z], got [1]", offset},
        {"offset", "[1, 2, 3, 4]", "expected [x, y, z]", offset},
        {"offset", "[1, \"a\", 3]", "expected [x, y, z]", offset},
        {"offset", "[1, \"a\"]", "expected [x, y]", offset},
        {"offset", "{\"x\": 1}", "expected [x, y, z]", offset},
        {"tint", "[1, 0]", "expected [r, g, b] or [r, g, b, a]", tint},
        {"tint", "[1, 0, 0, 1, 1]", "expected [r, g, b] or [r, g, b, a]", tint},
        {"tint", "[1, 0, true]", "expected [r, g, b] or [r, g, b, a]", tint},
        {"switches", "[true, 1]", "entry 1: expected true or false", switches},
        {"switches", "true", "expected a list", switches},
        {"counts", "[1, 2, 3.5]", "entry 2: expected a 32-bit integer", counts},
        {"counts", "7", "expected a list, got 7", counts},
        {"speeds", "[1, \"x\"]", "entry 1: expected a number",
         [](const Fields& f) { return f.speeds == std::vector<float>{-7}; }},
        {"lines", "[\"a\", 2]", "entry 1: expected a string",
         [](const Fields& f) { return f.lines == std::vector<std::string>{"unset"}; }},
        {"points", "[[1, 2], [1]]", "entry 1: expected [x, y, z]",
         [](const Fields& f) { return f.points.size() == 1 && f.points[0].x == -7; }},
        {"ease", "\"快\"", "one of 無, 由慢到快, 由快到慢, got \"快\"", ease},
        {"ease", "3", "one of 無, 由慢到快, 由快到慢, got 3", ease},
        {"ease", "-1", "got -1", ease},
        {"ease", "1.0", "got 1.0", ease},
        {"target", "{\"ref\": \"Canvas/Nobody\"}", "no object at \"Canvas/Nobody\"",
         [](const Fields& f) { return !f.target; }},
        {"target", "\"Canvas/Dark\"", "expected {\"ref\": \"path\"} or null",
         [](const Fields& f) { return !f.target; }},
        {"target", "{\"ref\": 3}", "expected {\"ref\": \"path\"} or null",
         [](const Fields& f) { return !f.target; }},
        {"target", "{\"ref\": \"Canvas\", \"extra\": 1}", "expected {\"ref\": \"path\"} or null",
         [](const Fields& f) { return !f.target; }},
        {"partner", "{\"ref\": \"Canvas/Plain\"}", "\"Canvas/Plain\" has no Recorder",
         [](const Fields& f) { return !f.partner; }},
        {"partner", "{\"ref\": \"Gone\"}", "no object at \"Gone\"",
         [](const Fields& f) { return !f.partner; }},
        {"group", "{\"ref\": \"Canvas\"}", "expected a list of references",
         [](const Fields& f) { return f.group.empty(); }},
        {"group", "[{\"ref\": \"Canvas\"}, {\"ref\": \"Nope\"}]", "entry 1: no object at \"Nope\"",
         [](const Fields& f) { return f.group.empty(); }},
        {"partners", "[{\"ref\": \"Canvas/Dark\"}, {\"ref\": \"Canvas/Plain\"}]",
         "entry 1: \"Canvas/Plain\" has no Recorder",
         [](const Fields& f) { return f.partners.empty(); }},
    };
    for (const Case& k : cases) {
        EXPECT_THAT(read(k.field, k.text), HasSubstr(k.message)) << k.field << " = " << k.text;
        // Checked on the component read() just made, so a half-written value would show up here.
        EXPECT_TRUE(k.unchanged(*fields)) << k.field << " = " << k.text;
    }
}

// A class that keeps its table beside its fields, some of them declared by its base.
struct Shared : Component {
    float level = 0;
    std::int32_t steps = 0;
    // Sets -1 and not the default 0, so the test can tell that the operation ran.
    void reset() { level = -1; }
    void raiseBy(float by) { level += by; }
};
struct Described : Shared {
    bool own = false;
    // Runs as part of registry.add<Described>(). Members and operations of the base may be named
    // through either class: &Described::level has the type float Shared::*, because level is
    // declared in Shared.
    static void describe(ComponentTypeBuilder<Described>& type) {
        type.field("level", &Described::level)
            .field("own", &Described::own)
            .field("steps", &Shared::steps)
            .operation("reset", &Shared::reset)
            .operation("raiseBy", &Described::raiseBy);
    }
};

TEST_F(CoreFieldSchemaTest, ATypesOwnTableIsAppliedWhenItIsAddedAndMayNameItsBase) {
    // The type's own table is applied first, so "added" comes last in the list. It names the same
    // member as "own", showing that one member may be listed under two names.
    registry.add<Described>("Described").field("added", &Described::own);
    const ComponentType& type = *registry.find("Described");
    EXPECT_THAT(type.fieldNames(), ElementsAre("level", "own", "steps", "added"));

    Described& d = world.createObject("D").addComponent<Described>();
    // Does what read() does, but on `d` and with setters from this type's table.
    const auto set = [&](const char* field, const char* value) {
        const Result<void> r = (*type.field(field))(d, json::parse(value), paths);
        return r ? std::string() : r.error();
    };
    ASSERT_EQ(set("steps", "4"), "");
    ASSERT_EQ(set("level", "0.5"), "");
    EXPECT_EQ(d.steps, 4);
    const ArgumentOperation* raise = type.argumentOperation("raiseBy");
    ASSERT_NE(raise, nullptr);
    // level is 0.5 from the setter above, and 0.5 + 2 gives exactly 2.5.
    raise->call(d, OperationArgument(2.0f));
    EXPECT_EQ(d.level, 2.5f);
    (*type.operation("reset"))(d);
    EXPECT_EQ(d.level, -1);
}

}  // namespace
}  // namespace platform::core_test
