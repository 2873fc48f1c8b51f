#pragma once

#include "gst_support.h"

#include <memory>

namespace KvGst {

// Ends a pipeline whose callbacks reach `events` (the object made for them with the pipeline) through `relay`:
// the relay is detached first, so that nothing the pipeline still does reaches the owner; then the pipeline goes,
// and what its callbacks used after it.
template<typename Events>
void disposeWithEvents(GstElement *&pipeline, std::shared_ptr<OwnerRelay> &relay, Events *&events)
{
    if (relay)
        relay->detach();
    disposePipeline(pipeline);
    relay.reset();
    delete events;
    events = nullptr;
}

} // namespace KvGst
