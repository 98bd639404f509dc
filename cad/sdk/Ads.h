// Command-line functions and result buffers: acutPrintf, acedGetPoint, acedSSGet, resbuf.
#pragma once
