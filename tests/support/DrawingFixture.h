// The real host in the test process for the drawing routines and the calculation built on
// them: a document manager with a new drawing (the working database), the console fed with
// test input lines, and a host command that runs a piece of test code, so that the host's
// check for objects left open runs after every operation as it does after every command.
#pragma once

#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cad/docs/DocumentManager.h"
#include "cad/sdk/Arx.h"
#include "tests/support/DrawingBuilder.h"

class DrawingFixture : public testing::Test, public DrawingBuilder {
 public:
  DrawingFixture();
  ~DrawingFixture() override;

  // Runs `body` inside a host command with `input` as the console's lines; fails the test
  // when the host reports an object left open, one is still open afterwards or the command
  // does not end normally. Returns the transcript of the run (UTF-8).
  std::string Run(const std::function<void()>& body, const std::string& input = "");

  AcDbDatabase* Db() const override { return m_documents.Current()->database(); }

  cad::docs::DocumentManager m_documents;

 private:
  std::ostringstream m_out;
  std::ostringstream m_err;
};
