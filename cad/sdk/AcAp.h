// Documents: the document manager, its reactors, per-document data.
#pragma once
