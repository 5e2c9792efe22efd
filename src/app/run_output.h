#pragma once

#include <utility>

#include "platform/child_process.h"
#include "platform/dispatch.h"
#include "toolbridge/tool_output.h"

namespace dv::app {

// The end of a run whose output the controller decodes and applies: `decode` takes the capture
// and returns a copyable value, `apply` takes that value on the main thread. An output of at
// most kLargeOutput bytes (every status or update document in practice) is decoded as the run
// ends, on the main thread, with no thread hop; a larger one on a background thread, its value
// then handed back through the main queue, so a huge document never stalls the main loop.
// `decode` must not touch the controller, and `apply` must hold it weakly: either may run after
// it went.
template <typename Decode, typename Apply>
platform::ChildProcesses::CaptureDone decodeThenApply(platform::Dispatch& dispatch, Decode decode,
                                                      Apply apply) {
  return [dispatch = &dispatch, decode = std::move(decode),
          apply = std::move(apply)](platform::CaptureResult result) {
    if (result.output.size() <= toolbridge::kLargeOutput) {
      apply(decode(std::move(result)));
      return;
    }
    dispatch->asyncGlobal([dispatch, decode, apply, result = std::move(result)]() mutable {
      auto value = decode(std::move(result));
      dispatch->asyncMain([apply, value = std::move(value)]() mutable { apply(std::move(value)); });
    });
  };
}

}  // namespace dv::app
