/*
 * Drives ContentLoader with JSON files written on the spot and checks the objects it builds or the
 * error it returns. Each test has a folder of its own, with scenes under scenes/ and templates
 * under resources/, and a World that uses the fixture's loader as its scene source. Good scenes
 * are loaded through the world and inspected there, while broken texts go through sceneError,
 * which hands back the message. Probe is the one component type the fixture registers, so an entry
 * naming another type is meant to fail.
 */
#include "platform/content/content_loader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/store/progress_store.h"

namespace platform {
namespace {

// The names passed to field() for mood stand in the order of these enumerators, so "生氣", third in
// both, is read as value 2. Keep the two lists in step.
enum class Mood : std::int32_t { 平靜, 開心, 生氣 };

// Has a member for each kind of field under test: plain values, an enum, a list of strings, and
// references to an object, to a component and to a list of objects.
struct Probe : Component {
    float speed = 0;
    std::int32_t count = 0;
    bool flag = false;
    std::string line;
    Vec3 offset;
    Color tint;
    Mood mood = Mood::平靜;
    std::vector<std::string> lines;
    Ref<SceneObject> target;
    Ref<Probe> partner;
    std::vector<Ref<SceneObject>> group;
};

// Members are built in the order of their declaration and destroyed in reverse. The loader takes
// root and registry, and the world takes registry, log, store and random, so these have to stay
// above their users.
class ContentLoaderTest : public ::testing::Test {
protected:
    ContentLoaderTest() {
        registry.add<Probe>("Probe")
            .field("speed", &Probe::speed)
            .field("count", &Probe::count)
            .field("flag", &Probe::flag)
            .field("line", &Probe::line)
            .field("offset", &Probe::offset)
            .field("tint", &Probe::tint)
            .field("mood", &Probe::mood, {"平靜", "開心", "生氣"})
            .field("lines", &Probe::lines)
            .field("target", &Probe::target)
            .field("partner", &Probe::partner)
            .field("group", &Probe::group);
        log.addSink(sink);
        // An interrupted run never reaches the destructor, so files it left behind are cleared
        // before the test writes its own.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "scenes");
        world.setSceneSource(&loader);
    }
    ~ContentLoaderTest() override { std::filesystem::remove_all(root); }

    void write(const std::string& relative, const std::string& text) {
        const auto path = root / relative;
        // Opening a file for writing does not create its folders, so resources/Prefabs has to be
        // made first.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // Writes every text to the same Broken.json and builds it with a new loader, so that nothing a
    // loader kept from an earlier text can affect the result. A text that loads after all gives
    // "(loaded)", which contains none of the expected fragments, so the caller's search fails.
    std::string sceneError(const std::string& text) {
        write("scenes/Broken.json", text);
        ContentLoader fresh(root, registry);
        auto built = fresh.buildScene(world, "Broken");
        return built ? std::string("(loaded)") : built.error();
    }

    // Named after the running test, so tests run at the same time in separate processes do not
    // delete each other's files.
    const std::filesystem::path root =
        std::filesystem::path(ZHUXI_TEST_BINARY_DIR) /
        ("content-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    ComponentRegistry registry;
    Log log;
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
    ProgressStore store{makeMemoryStoreBackend()};
    Random random;
    ContentLoader loader{root, registry};
    World world{{registry, log, store, random}};
};

TEST_F(ContentLoaderTest, BuildsObjectsTransformsAndEveryFieldKind) {
    write("scenes/Town.json", R"({
      // comments are allowed in content files
      "objects": [
        { "name": "Boy", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 0, 90],
          "scale": [2, 2, 1],
          "components": [{ "type": "Probe", "speed": 2.5, "count": -7, "flag": true,
                           "line": "你好", "offset": [1, 2], "tint": [1, 0.5, 0],
                           "mood": "生氣", "lines": ["一", "二"],
                           "target": {"ref": "Canvas/Talk"}, "partner": {"ref": "Mom"},
                           "group": [{"ref": "Mom"}, null] }] },
        { "name": "Canvas", "rect": {"size": [1920, 1080]}, "children": [
          { "name": "Talk", "active": false,
            "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                     "anchoredPosition": [10, 20], "size": [300, 100]} } ] },
        { "name": "Mom", "components": [{ "type": "Probe", "enabled": false }] }
      ]
    })");
    // The reason for a failed load is looked up in the log. The check for an empty log is needed
    // because back() on an empty list is undefined.
    ASSERT_TRUE(world.loadSceneNow("Town")) << (sink->lines().empty() ? "" : sink->lines().back());

    SceneObject* boy = world.find("Boy");
    ASSERT_NE(boy, nullptr);
    EXPECT_EQ(boy->tag(), "Player");
    EXPECT_EQ(boy->localPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(boy->localEulerAngles(), (Vec3{0, 0, 90}));
    EXPECT_EQ(boy->localScale(), (Vec3{2, 2, 1}));

    const Probe& p = *boy->getComponent<Probe>();
    EXPECT_EQ(p.speed, 2.5f);
    EXPECT_EQ(p.count, -7);
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.line, "你好");
    // Two numbers are enough for a Vec3, whose z is then 0. The tint below is given three and gets
    // an alpha of 1.
    EXPECT_EQ(p.offset, (Vec3{1, 2, 0}));
    EXPECT_EQ(p.tint, (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(p.mood, Mood::生氣);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"一", "二"}));

    // References may point forwards and at inactive objects.
    SceneObject* talk = world.find("Canvas")->find("Talk");
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(p.target.get(), talk);
    EXPECT_FALSE(talk->activeSelf());
    SceneObject* mom = world.find("Mom");
    // In the JSON a reference names only an object; for a Ref to a component type the loader takes
    // the component of that type on it. Mom's Probe is found even though it is disabled.
    EXPECT_EQ(p.partner.get(), mom->getComponent<Probe>());
    EXPECT_FALSE(mom->getComponent<Probe>()->enabled());
    // A null entry keeps its place as an empty reference, so the list has two items and not one.
    ASSERT_EQ(p.group.size(), 2u);
    EXPECT_EQ(p.group[0].get(), mom);
    EXPECT_EQ(p.group[1].get(), nullptr);

    // Canvas 1920x1080 with pivot in the middle: bottom-left anchors sit at (-960, -540).
    EXPECT_EQ(talk->localPosition(), (Vec3{-950, -520, 0}));
    EXPECT_EQ(talk->rectSize(), (Vec2{300, 100}));
}

TEST_F(ContentLoaderTest, TemplateInstancesTakeOverridesAndResolveTheirOwnReferences) {
    // References inside a template are paths from the root of the instance: "Label" is its child
    // and "." the root itself.
    write("resources/Prefabs/Box.json", R"({
      "name": "Box",
      "components": [{ "type": "Probe", "count": 1, "target": {"ref": "Label"},
                       "partner": {"ref": "."} }],
      "children": [ { "name": "Label", "components": [{ "type": "Probe", "line": "原文" }] } ]
    })");
    // BoxA changes its instance in several ways at once: keys beside "template" apply to the root,
    // "overrides" is keyed by the path of an object inside the template, and "children" adds
    // objects after the template's own.
    write("scenes/Room.json", R"({
      "objects": [
        { "template": "Prefabs/Box", "name": "BoxA", "position": [5, 0, 0],
          "components": [{ "type": "Probe", "speed": 3 }],
          "overrides": { "Label": { "components": [{ "type": "Probe", "line": "改過" }] } },
          "children": [ { "name": "Extra" } ] },
        { "template": "Prefabs/Box" }
      ]
    })");
    ASSERT_TRUE(world.loadSceneNow("Room")) << sink->lines().back();

    SceneObject* a = world.find("BoxA");
    ASSERT_NE(a, nullptr);
    const Probe& probe = *a->getComponent<Probe>();
    EXPECT_EQ(a->components().size(), 1u) << "an override sets fields, it does not add a twin";
    // The count comes from the template and the speed from the scene, both in one Probe, because
    // the scene's entry is matched to the template's component by type.
    EXPECT_EQ(probe.count, 1);
    EXPECT_EQ(probe.speed, 3);
    EXPECT_EQ(a->localPosition().x, 5);
    EXPECT_EQ(probe.target.get(), a->find("Label"));
    EXPECT_EQ(probe.partner.get(), &probe);
    EXPECT_EQ(a->find("Label")->getComponent<Probe>()->line, "改過");
    ASSERT_EQ(a->childCount(), 2u);
    EXPECT_EQ(a->child(1)->name(), "Extra");

    // The second instance keeps the template's own values and points into itself.
    SceneObject* b = world.find("Box");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->find("Label")->getComponent<Probe>()->line, "原文");
    EXPECT_EQ(b->getComponent<Probe>()->target.get(), b->find("Label"));

    // The new parent has a Label of its own, so the clone's reference must be looked up from the
    // clone's root and not from the parent.
    SceneObject* clone = world.instantiate("Prefabs/Box", a);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->name(), "Box(Clone)");
    EXPECT_EQ(clone->parent(), a);
    EXPECT_EQ(clone->getComponent<Probe>()->target.get(), clone->find("Label"));
}

TEST_F(ContentLoaderTest, BadDataIsRejectedWithFileObjectPathAndField) {
    // Names itself as its template, so expanding it would never end if the loader did not notice
    // that it is already inside it.
    write("resources/Prefabs/Loop.json", R"({ "template": "Prefabs/Loop" })");
    const struct {
        const char* text;
        // The count 4294967296 is 2 to the power of 32; cut down to 32 bits without a range check
        // it would pass as 0.
        const char* expected;
    } cases[] = {
        {"{\n  \"objects\": [\n    { \"name\": \"A\" \n  ]\n}", "scenes/Broken.json:4:3:"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "positon": [0, 0]}]}]})",
         "scenes/Broken.json: A/B: unknown key \"positon\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "scenes/Broken.json: A: unknown component type \"Nope\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "sped": 1}]}]})",
         "scenes/Broken.json: A: Probe.sped: no such field"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": 1.5}]}]})",
         "scenes/Broken.json: A: Probe.count: expected a 32-bit integer, got 1.5"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": 4294967296}]}]})",
         "Probe.count: expected a 32-bit integer"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "mood": "難過"}]}]})",
         "Probe.mood: expected one of 平靜, 開心, 生氣, got \"難過\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "target": {"ref": "X/Y"}}]}]})",
         "scenes/Broken.json: A: Probe.target: no object at \"X/Y\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "partner": {"ref": "A"}}]},
                         {"name": "B", "components": [{"type": "Probe", "partner": {"ref": "C"}}]},
                         {"name": "C"}]})",
         "scenes/Broken.json: B: Probe.partner: \"C\" has no Probe"},
        {R"({"objects": [{"template": "Prefabs/Missing"}]})",
         "resources/Prefabs/Missing.json: cannot be read"},
        {R"({"objects": [{"template": "../secrets"}]})", "\"../secrets\" is not a resource path"},
        {R"({"objects": [{"template": "Prefabs/Loop"}]})",
         "template \"Prefabs/Loop\" contains itself"},
        {R"({"objects": [{"template": "Prefabs/Loop", "overrides": {"Nope": {}}}]})",
         "contains itself"},
        {R"({"things": []})", "scenes/Broken.json: a scene file is {\"objects\": [...]}"},
        {R"({"objects": [{"tag": "x"}]})", "an object needs a \"name\" string"},
    };
    for (const auto& c : cases) {
        const std::string error = sceneError(c.text);
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << "scene: " << c.text << "\nerror: " << error << "\nexpected: " << c.expected;
    }
}

TEST_F(ContentLoaderTest, BrokenFilesOfAnyShapeGiveOneShortErrorAndNeverCrash) {
    // In the scene text the outer object is level 1 and the brackets start in column 13. The 64th
    // bracket is therefore level 65 and stands in column 76, which is the position the error must
    // give. Without a limit, a recursive parser could run out of stack on this input.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The field's value already sits inside five levels (object, list, object, list, object), so
    // 70 more make 75, past the limit of 64.
    const std::string deepObjects = [] {
        std::string text =
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "lines": )";
        for (int i = 0; i < 70; ++i) {
            text += "[";
        }
        for (int i = 0; i < 70; ++i) {
            text += "]";
        }
        return text + "}]}]}";
    }();
    // 200,000 times "1," and a last 1 make the 200001 items that the error counts instead of
    // printing.
    const std::string hugeArray = [] {
        std::string text =
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": [)";
        for (int i = 0; i < 200000; ++i) {
            text += "1,";
        }
        return text + "1]}]}]}";
    }();
    // 1e999 is too large for a double, which ends near 1.8e308, and column 41 is where that number
    // starts. The bytes FF and FE occur nowhere in valid UTF-8. Entries that expect little more
    // than the file or object name leave the wording open but still demand an error.
    const struct {
        const char* name;
        std::string text;
        const char* expected;
    } cases[] = {
        {"number overflow", R"({"objects": [{"name": "A", "position": [1e999, 0]}]})",
         "scenes/Broken.json:1:41: number overflow"},
        {"nested 100,000 deep", R"({"objects": )" + deep + "}",
         "scenes/Broken.json:1:76: nested deeper than 64"},
        {"nested too deep in a field", deepObjects, "nested deeper than 64"},
        {"huge array in a field", hugeArray,
         "Probe.count: expected a 32-bit integer, got an array of 200001 items"},
        {"invalid UTF-8", "{\"objects\": [{\"name\": \"A\xff\xfe\"}]}", "scenes/Broken.json:1:"},
        {"long bad token", "{\"objects\": [" + std::string(100000, 'x') + "]}",
         "scenes/Broken.json:1:"},
        {"objects not an array", R"({"objects": 5})", "scenes/Broken.json"},
        {"object not an object", R"({"objects": [5]})", "scenes/Broken.json"},
        {"children not an array", R"({"objects": [{"name": "A", "children": "B"}]})", "A"},
        {"components of strings", R"({"objects": [{"name": "A", "components": ["Probe"]}]})", "A"},
        {"name a number", R"({"objects": [{"name": 5}]})", "\"name\""},
        {"rect of text", R"({"objects": [{"name": "A", "rect": "big"}]})", "A"},
        {"a long wrong string",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": ")" +
             std::string(100000, 'q') + R"("}]}]})",
         "Probe.count: expected a 32-bit integer"},
        {"top level not an object", "[1, 2]", "scenes/Broken.json"},
        {"empty file", "", "scenes/Broken.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = sceneError(c.text);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error.substr(0, 300);
        // Some inputs hold a single token of 100,000 characters, so a message quoting it in full
        // would go far past this limit.
        EXPECT_LT(error.size(), 400u) << error.substr(0, 300);
    }
}

TEST_F(ContentLoaderTest, SceneNamesCannotLeaveTheSceneFolder) {
    // Lies one level above scenes/, so "../secret" would reach a real, valid file if the name were
    // simply joined to the folder. The refusal then has to come from the name, not from a missing
    // file.
    write("secret.json", R"({"objects": []})");
    for (const char* name : {"../secret", "/etc/passwd", "a/b", "", ".", "..", "x\\y"}) {
        EXPECT_FALSE(loader.hasScene(name)) << name;
        EXPECT_FALSE(loader.buildScene(world, name)) << name;
    }
}

TEST_F(ContentLoaderTest, ABrokenSceneLeavesTheCurrentSceneRunning) {
    write("scenes/Good.json", R"({"objects": [{"name": "Keeper"}]})");
    write("scenes/Bad.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    ASSERT_TRUE(world.loadSceneNow("Good"));
    // The outcome is not returned to the test here, so after one more frame it is read from the
    // log. The old scene may be given up only once the new one has been built without an error, or
    // Keeper would be gone.
    world.loadScene("Bad");
    world.step(1.0f / 60);
    EXPECT_EQ(world.activeSceneName(), "Good");
    EXPECT_NE(world.find("Keeper"), nullptr);
    EXPECT_TRUE(sink->contains("cannot load scene \"Bad\": scenes/Bad.json: A: unknown component"));
}

}  // namespace
}  // namespace platform
