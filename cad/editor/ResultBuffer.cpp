// Result buffers: acutBuildList, acutNewRb, acutRelRb.
#include <cstdarg>
#include <cstring>
#include <cwchar>

#include "cad/sdk/Ads.h"

namespace {

// Says which member of resval is in use, and so which argument acutBuildList reads and whether
// acutRelRb has a string to free.
enum class ValueKind { kNone, kString, kReal, kPoint, kShort, kInt32, kName };

struct TypeRange {
  int first;
  int last;
  ValueKind kind;
};

// What each type code holds: the result types, then the DXF group codes.
constexpr TypeRange kTypeRanges[] = {
    {RTNONE, RTNONE, ValueKind::kNone},
    {RTREAL, RTREAL, ValueKind::kReal},
    {RTPOINT, RTPOINT, ValueKind::kPoint},
    {RTSHORT, RTSHORT, ValueKind::kShort},
    {RTANG, RTANG, ValueKind::kReal},
    {RTSTR, RTSTR, ValueKind::kString},
    {RTENAME, RTPICKS, ValueKind::kName},
    {RTORINT, RT3DPOINT, ValueKind::kPoint},
    {RTLONG, RTLONG, ValueKind::kInt32},
    {RTVOID, RTVOID, ValueKind::kNone},
    {RTLB, RTNIL, ValueKind::kNone},
    {RTDXF0, RTDXF0, ValueKind::kString},
    {RTT, RTT, ValueKind::kNone},
    {-4, -4, ValueKind::kString},
    {-2, -1, ValueKind::kName},
    {1, 9, ValueKind::kString},
    {10, 17, ValueKind::kPoint},
    {38, 59, ValueKind::kReal},
    {60, 79, ValueKind::kShort},
    {90, 99, ValueKind::kInt32},
    {100, 105, ValueKind::kString},
    {110, 112, ValueKind::kPoint},
    {140, 149, ValueKind::kReal},
    {170, 179, ValueKind::kShort},
    {210, 210, ValueKind::kPoint},
    {270, 299, ValueKind::kShort},
    {300, 309, ValueKind::kString},
    {320, 369, ValueKind::kString},
    {370, 389, ValueKind::kShort},
    {390, 399, ValueKind::kString},
    {400, 409, ValueKind::kShort},
    {410, 419, ValueKind::kString},
    {420, 429, ValueKind::kInt32},
    {430, 439, ValueKind::kString},
    {440, 449, ValueKind::kInt32},
    {460, 469, ValueKind::kReal},
    {470, 479, ValueKind::kString},
    {999, 1003, ValueKind::kString},
    {1005, 1009, ValueKind::kString},
    {1010, 1013, ValueKind::kPoint},
    {1040, 1042, ValueKind::kReal},
    {1070, 1070, ValueKind::kShort},
    {1071, 1071, ValueKind::kInt32},
};

// Returns false for a code in no range, such as 18, and leaves kind untouched.
bool KindOf(int type, ValueKind& kind) {
  for (const TypeRange& range : kTypeRanges) {
    if (type >= range.first && type <= range.last) {
      kind = range.kind;
      return true;
    }
  }
  return false;
}

resbuf* NewBuffer(int type) {
  auto* rb = new resbuf;
  // Zeroing makes rbnext end the list and rstring null, so a buffer can be released before its
  // value has been set.
  std::memset(rb, 0, sizeof *rb);
  rb->restype = static_cast<short>(type);
  return rb;
}

ACHAR* CopyString(const ACHAR* text) {
  const std::size_t length = std::wcslen(text);
  auto* copy = new ACHAR[length + 1];
  std::wmemcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

// The arguments are type codes, each followed by its value if its kind has one, and RTNONE or 0
// ends them. The caller owns the returned list and frees it with acutRelRb. Null means either an
// empty list or a failure.
extern "C" struct resbuf* acutBuildList(int rtype, ...) {
  va_list args;
  va_start(args, rtype);
  resbuf* head = nullptr;
  resbuf** tail = &head;
  for (int type = rtype; type != RTNONE && type != 0; type = va_arg(args, int)) {
    ValueKind kind = ValueKind::kNone;
    // Without a known kind the size of the next argument is unknown too, so reading cannot go on
    // and the whole list is dropped.
    if (!KindOf(type, kind)) {
      acutRelRb(head);
      head = nullptr;
      break;
    }
    resbuf* rb = NewBuffer(type);
    *tail = rb;
    // The buffer is linked before its value is read, so the release on failure below covers it as
    // well.
    tail = &rb->rbnext;
    bool valid = true;
    switch (kind) {
      case ValueKind::kNone:
        break;
      case ValueKind::kString: {
        const ACHAR* text = va_arg(args, const ACHAR*);
        valid = text != nullptr;
        if (valid) rb->resval.rstring = CopyString(text);
        break;
      }
      case ValueKind::kReal:
        rb->resval.rreal = va_arg(args, double);
        break;
      case ValueKind::kPoint: {
        const ads_real* point = va_arg(args, const ads_real*);
        valid = point != nullptr;
        // Copies the full rpoint whatever the code, so the caller's array must be at least that
        // large.
        if (valid) std::memcpy(rb->resval.rpoint, point, sizeof rb->resval.rpoint);
        break;
      }
      case ValueKind::kShort:
        // A short is promoted to int when passed through "...", so it has to be read as int.
        rb->resval.rint = static_cast<short>(va_arg(args, int));
        break;
      case ValueKind::kInt32:
        rb->resval.rlong = va_arg(args, Adesk::Int32);
        break;
      case ValueKind::kName: {
        const std::intptr_t* name = va_arg(args, const std::intptr_t*);
        valid = name != nullptr;
        if (valid) std::memcpy(rb->resval.rlname, name, sizeof rb->resval.rlname);
        break;
      }
    }
    if (!valid) {
      acutRelRb(head);
      head = nullptr;
      break;
    }
  }
  va_end(args);
  return head;
}

// A string buffer starts with a null rstring; text put there must come from new ACHAR[], as
// acutRelRb frees it with delete[].
extern "C" struct resbuf* acutNewRb(int rtype) { return NewBuffer(rtype); }

extern "C" int acutRelRb(struct resbuf* rb) {
  while (rb != nullptr) {
    // Read before the delete, which takes the link away with the buffer.
    resbuf* next = rb->rbnext;
    ValueKind kind = ValueKind::kNone;
    // The kind is worked out again from restype, so changing restype on a filled buffer between a
    // string code and another would leak the text or free something that is not a string.
    if (KindOf(rb->restype, kind) && kind == ValueKind::kString) delete[] rb->resval.rstring;
    delete rb;
    rb = next;
  }
  return RTNORM;
}
