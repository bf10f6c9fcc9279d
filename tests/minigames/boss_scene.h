/*
 * Builds the JSON text of the boss battle by joining raw string pieces around two inserted parts,
 * the icon row and the caller's components. Components name their targets by path in "ref" entries
 * and the tests look objects up by the same paths, so renaming an object here means changing both.
 * Starting values such as startSpeed 4, rain size 3 and rain volume 0.5 are the ones the storm
 * test expects to start from.
 */
#pragma once

#include <string>

namespace zhuxi::test {

/// The boss battle scene the boss tests and the boss benchmark run: the director on "Main
/// Camera", the avatar, the boss, five hit-point icons. `hurtComponents` is spliced into the
/// component list of the hit flash "Canvas/Hurt" (tests add a probe there).
inline std::string bossSceneJson(const std::string& hurtComponents = "") {
    std::string icons;
    for (int i = 0; i < 5; ++i) {
        // The comma goes before each entry but the first, because JSON allows none after the last
        // one.
        icons += std::string(i ? ", " : "") + R"({"name": "Icon)" + std::to_string(i) +
                 R"(", "rect": {}})";
    }
    // The caller's text is inserted as it stands: left empty it gives an empty component list, and
    // several components must bring their own commas between them.
    return R"({"objects": [
  {"name": "Main Camera", "components": [{"type": "Music"}, {"type": "Camera"},
     {"type": "RainEffect", "size": 3, "fade": 1}, {"type": "ToonEffect", "enabled": false},
     {"type": "GameBarrage", "HP": {"ref": "Canvas/HP"}, "PLAYER": {"ref": "Player/Look"},
      "Hurt": {"ref": "Canvas/Hurt"}, "rain": {"ref": "Main Camera"}, "r": {"ref": "Rain"},
      "Bosst": {"ref": "background/Boss"}}],
   "children": [{"name": "Storm", "components": [{"type": "ParticleSystem", "startSpeed": 4}]}]},
  {"name": "Canvas", "rect": {"size": [1920, 1080]}, "children": [
    {"name": "MoveCtrl", "rect": {}, "children": [
      {"name": "Base", "rect": {}, "children": [
        {"name": "Ring", "rect": {}}, {"name": "Point", "rect": {}, "children": [
          {"name": "Knob", "rect": {}}]}]}]},
    {"name": "Dark", "rect": {}, "components": [
      {"type": "Image", "color": [0, 0, 0, 0], "raycastTarget": false}]},
    {"name": "Narrative2", "active": false, "rect": {}},
    {"name": "HP", "rect": {}, "children": [)" +
           icons + R"(]},
    {"name": "Hurt", "active": false, "rect": {}, "components": [)" +
           hurtComponents + R"(]}]},
  {"name": "Player", "components": [{"type": "Player", "Dark": {"ref": "Canvas/Dark"}},
     {"type": "GamePlayer"},
     {"type": "InOut", "TheAnime": "旋轉", "begin_rot": [0, 0, 90], "time": 0.5, "Die": false},
     {"type": "BoxCollider", "isTrigger": true, "size": [1, 1]}], "children": [{"name": "Look"}]},
  {"name": "Rain", "components": [
     {"type": "AudioSource", "clip": "Music/Se/Rain", "loop": true, "volume": 0.5}]},
  {"name": "background", "children": [{"name": "Boss", "position": [0, 4, 0], "components": [
     {"type": "SpriteRenderer", "sprite": "UI/Boss/boss"}, {"type": "Floater"}]}]},
  {"name": "Instruct1", "components": [{"type": "Instruct", "Talk": ["*指Boss"]}]},
  {"name": "Instruct2", "components": [{"type": "Instruct", "Talk": ["*置中暫停", "*結尾"]}]}]})";
}

}  // namespace zhuxi::test
