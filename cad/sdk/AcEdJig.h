// Jigs: dragging an entity with a sampler/update loop. Implemented by the stand-in host's
// editor (cad/editor, library cad_editor).
//
// drag() prints the display prompt and calls sampler() once per input line. The
// sampler acquires a point; a line "~x,y" only moves the cursor there, any other point
// picks it. After each sample that is neither kNoChange nor a failure, drag() calls
// update() and then draws entity() through the host's geometry recorder
// (cad/editor/DragRecorder.h). A pick ends the drag with kNormal; Enter alone ends it
// with kNull, Escape (or an ended run) with kCancel, a keyword with kKW1 to kKW9.
#pragma once

#include <string>

#include "cad/sdk/AcDbEntity.h"
#include "cad/sdk/AcGe.h"
#include "cad/sdk/AdeskTypes.h"

class AcEdJig {
 public:
  enum DragStatus {
    kModeless = -17,
    kNoChange = -6,
    kCancel = -4,
    kOther = -3,
    kNull = -1,
    kNormal = 0,
    kKW1 = 1,
    kKW2,
    kKW3,
    kKW4,
    kKW5,
    kKW6,
    kKW7,
    kKW8,
    kKW9,
  };

  // How acquirePoint takes input, combinable.
  enum UserInputControls {
    kGovernedByOrthoMode = 0x0001,
    kNullResponseAccepted = 0x0002,
    kDontEchoCancelForCtrlC = 0x0004,
    kDontUpdateLastPoint = 0x0008,  // a picked point does not become the last point
    kNoDwgLimitsChecking = 0x0010,
    kNoZeroResponseAccepted = 0x0020,
    kNoNegativeResponseAccepted = 0x0040,
    kAccept3dCoordinates = 0x0080,  // x,y,z keeps its z; without it z becomes 0
    kAcceptMouseUpAsPoint = 0x0100,
    kAnyBlankTerminatesInput = 0x0200,
    kInitialBlankTerminatesInput = 0x0400,
    kAcceptOtherInputString = 0x0800,
    kGovernedByUCSDetect = 0x1000,
    kNoOrthoMode = 0x2000,
    kImpliedFaceForUCSChange = 0x4000,
  };

  AcEdJig();
  virtual ~AcEdJig();
  AcEdJig(const AcEdJig&) = delete;
  AcEdJig& operator=(const AcEdJig&) = delete;

  // Runs the drag loop described above and returns how it ended. A sampler that
  // returns without acquiring input ends the drag with kOther (it could never end).
  DragStatus drag();

  // Overridden by a jig: sample the input (normally one acquirePoint), update the
  // dragged entity, and hand it over for drawing. The defaults return kCancel, false and
  // null.
  virtual DragStatus sampler();
  virtual Adesk::Boolean update();
  virtual AcDbEntity* entity() const;

  // Reads one input line for the current sample, the display prompt before it. point
  // receives the cursor's point (kNormal), also when the line picks it. Enter alone
  // gives kNull, Escape or an ended run kCancel, a keyword kKW1..kKW9; malformed input
  // is asked again from a person and ends the run of a script (kCancel). With
  // basePoint, relative input (@dx,dy) is taken from it instead of the last point.
  DragStatus acquirePoint(AcGePoint3d& point);
  DragStatus acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint);

  // Appends entity() to the current space of the working database and closes it.
  // Returns its id; the null id when it could not be appended (the caller then still
  // owns it).
  AcDbObjectId append();

  // The prompt printed before each input line of the drag; taken literally.
  const ACHAR* dispPrompt() const;
  void setDispPrompt(const ACHAR* prompt);

  // Keywords as acedInitGet takes them; the n-th word answers kKWn.
  const ACHAR* keywordList() const;
  void setKeywordList(const ACHAR* keywords);

  UserInputControls userInputControls() const;
  void setUserInputControls(UserInputControls controls);

 private:
  DragStatus Acquire(AcGePoint3d& point, const AcGePoint3d* basePoint);

  std::wstring m_prompt;
  std::wstring m_keywords;
  UserInputControls m_controls = static_cast<UserInputControls>(0);
  // Set by an acquisition during one sample: input was read, and whether it picked.
  bool m_acquired = false;
  bool m_picked = false;
};
