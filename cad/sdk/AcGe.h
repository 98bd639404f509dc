// Geometry: points, vectors, arcs.
#pragma once
