// Runtime: application messages, the entry point, the dynamic linker, application info.
#pragma once
