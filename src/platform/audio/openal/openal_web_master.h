#pragma once

namespace platform {

/// On the web, where OpenAL plays through the page's audio graph and the mix never passes
/// through our code: puts a soft clip between the current context's output and the speakers.
/// False elsewhere, or when the graph is not the one expected.
bool installWebMaster();

}  // namespace platform
