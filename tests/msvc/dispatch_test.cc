// The vtable order as the list uses it: a derived class overriding the four paging steps, and
// the list dispatching to them from inside the DLL in the order its operations need them. An
// exception thrown by an override reaches the host through the DLL's frames.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host.h"

namespace host {

namespace {

struct Thrown {
  long grup;
};

// Notes every paging step it is given, then lets the list do it.
class Logged : public DISPLIST {
 public:
  void Incre() override {
    Note("Incre");
    DISPLIST::Incre();
  }
  void Add(char Ch1, char Ch2, char Ch3, char Ch4, double Val1, double Val2, double Val3,
           double Val4, double Val5, int IVal, char* Text) override {
    Note("Add");
    DISPLIST::Add(Ch1, Ch2, Ch3, Ch4, Val1, Val2, Val3, Val4, Val5, IVal, Text);
  }
  void ReadGrup(long Grup, int SaveOnly) override {
    Note("ReadGrup(%ld,%d)", Grup, SaveOnly);
    if (throw_in_read_grup) throw Thrown{Grup};
    DISPLIST::ReadGrup(Grup, SaveOnly);
  }
  void ReadTXBlk(long Blk, int SaveOnly) override {
    Note("ReadTXBlk(%ld,%d)", Blk, SaveOnly);
    DISPLIST::ReadTXBlk(Blk, SaveOnly);
  }

  // The steps noted since the last call, separated by spaces.
  const char* Take() {
    std::strcpy(taken_, log_);
    used_ = 0;
    log_[0] = '\0';
    return taken_;
  }
  bool throw_in_read_grup = false;

 private:
  void Note(const char* format, ...) {
    if (used_ > 0 && used_ < sizeof log_ - 1) log_[used_++] = ' ';
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(log_ + used_, sizeof log_ - used_, format, args);
    va_end(args);
    if (n > 0)
      used_ = used_ + std::size_t(n) < sizeof log_ ? used_ + std::size_t(n) : sizeof log_ - 1;
  }
  char log_[256] = "";
  char taken_[256] = "";
  std::size_t used_ = 0;
};

bool Logs(Logged& list, const char* want, const char* what) {
  const char* got = list.Take();
  const bool same = std::strcmp(got, want) == 0;
  if (!CHECK(same)) std::fprintf(stderr, "  %s: steps \"%s\", expected \"%s\"\n", what, got, want);
  return same;
}

// Each operation called through a DISPLIST&, as a host holding the base calls it, and the steps
// the list dispatched for it.
void CheckSteps() {
  Logged logged;
  DISPLIST& list = logged;
  char text[] = "door";
  static char long_text[1100];
  std::memset(long_text, 'x', sizeof long_text - 1);

  AddNth(list, 0);
  Logs(logged, "Add ReadGrup(0,0) Incre", "Add without a text");
  AddNth(list, 1, text);
  Logs(logged, "Add ReadGrup(0,0) ReadTXBlk(0,0) Incre", "Add with a text");
  for (int n = 2; n < 999; ++n) AddNth(list, n);
  logged.Take();
  AddNth(list, 999);
  Logs(logged, "Add ReadGrup(0,0) Incre ReadGrup(0,1)", "Add filling group 0");
  AddNth(list, 1000, long_text);
  Logs(logged, "Add ReadGrup(1,0) ReadTXBlk(0,0) Incre", "Add into group 1");
  AddNth(list, 1001, long_text);
  Logs(logged, "Add ReadGrup(1,0) ReadTXBlk(0,1) Incre", "Add starting text block 1");

  ENTITA* first = list.First();
  Logs(logged, "ReadGrup(0,0)", "First");
  ENTITA* second = list.Next();
  Logs(logged, "ReadGrup(0,0)", "Next");
  CHECK(IsNth(first, 0) && IsNth(second, 1));
  CHECK(std::strcmp(list.GetEntText(second), "door") == 0);
  Logs(logged, "ReadTXBlk(0,0)", "GetEntText");
  CHECK_EQ(list.GetErr(), DL_OK);

  list.ReadGrup(5, 0);  // beyond the list: the override is called, the list refuses
  Logs(logged, "ReadGrup(5,0)", "ReadGrup called by the host");
  CHECK_EQ(list.GetErr(), DL_ERR_RANGE);
}

// A plain list's own vtable, through the same calls: the DLL's slots do what their names say.
void CheckPlain() {
  DISPLIST plain;
  DISPLIST& list = plain;
  for (int n = 0; n < 1200; ++n) AddNth(list, n);
  list.ReadGrup(0, 0);
  CHECK_EQ(list.GetErr(), DL_OK);
  list.ReadTXBlk(1, 0);
  CHECK_EQ(list.GetErr(), DL_ERR_RANGE);
  list.ClearErr();
  list.ReadGrup(2, 0);
  CHECK_EQ(list.GetErr(), DL_ERR_RANGE);
  list.ClearErr();
  int n = 0;
  for (ENTITA* e = list.First(); e != nullptr && IsNth(e, n); e = list.Next()) ++n;
  CHECK_EQ(n, 1200);
}

void CheckException() {
  Logged list;
  for (int n = 0; n < 1500; ++n) AddNth(list, n);
  list.throw_in_read_grup = true;
  long caught = -1;
  try {
    list.First();
  } catch (const Thrown& t) {
    caught = t.grup;
  }
  CHECK_EQ(caught, 0);
}

}  // namespace

void Dispatch() {
  CheckSteps();
  CheckPlain();
  CheckException();
}

}  // namespace host
