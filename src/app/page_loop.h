#pragma once

#include <iosfwd>
#include <memory>

namespace zhuxi {

class GameRun;

/// Hands `run` to the page: the browser calls one frame per display refresh (a headless run
/// as many fixed-step frames as fit in a slice of time). Returns at once; the run lives as long
/// as the page. A quit shows the page's "game closed" screen, and a tap there brings the title.
void runInPage(std::unique_ptr<GameRun> run, std::ostream& messages);

}  // namespace zhuxi
