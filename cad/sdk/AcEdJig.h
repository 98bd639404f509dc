// Jigs: dragging an entity with a sampler/update loop.
#pragma once
