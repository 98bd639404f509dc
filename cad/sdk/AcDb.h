// The drawing database: ids, objects, entities, symbol tables, opening and closing.
#pragma once

#include "cad/sdk/AcDbBlockReference.h"
#include "cad/sdk/AcDbDatabase.h"
#include "cad/sdk/AcDbEntity.h"
#include "cad/sdk/AcDbLine.h"
#include "cad/sdk/AcDbObject.h"
#include "cad/sdk/AcDbOpaqueEntity.h"
#include "cad/sdk/AcDbPolyline.h"
#include "cad/sdk/AcDbSymbolTable.h"
#include "cad/sdk/AcDbText.h"
