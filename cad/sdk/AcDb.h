// The drawing database: ids, objects, entities, symbol tables, opening and closing.
#pragma once
