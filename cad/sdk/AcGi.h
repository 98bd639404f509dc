// Graphics interface: what an entity draws in worldDraw.
#pragma once
