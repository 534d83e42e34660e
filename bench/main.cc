// One workload on several ways of keeping a display list, each variant in its own process so
// that its peak memory is its own, with checksums that must agree across variants.
//
//   bench [--n N] [--lookups K] [--budget SECONDS] [--repeat R] [--only a,b,...]
//
// Phases, for N records of which every 10th has a text of 16 to 40 bytes: append; walk reading
// every field; walk changing Val5 in place; read the text of every 10th record in order; read K
// texts of records picked during the walk (the host keeps copies of them) in random order. A
// variant whose lookups are slow stops after --budget seconds (at least 1000 lookups) and says
// so. The paging variants also report system calls and bytes per group switch, counted with
// strace and /proc/self/io. All runs are pinned to one CPU, so that a variant's times do not
// depend on which core the scheduler gave it.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "store.h"

namespace {

const std::vector<Variant> kVariants = {
    {"displist", "DISPLIST", MakeDisplist},
    {"stdio", "same design, stdio stream per transfer", MakeStdioPager},
    {"posix-calls", "same design, open/fstat/pwrite/pread/close per transfer", MakeCallsPager},
    {"open-files", "same design, files kept open", MakeOpenPager},
    {"vector", "std::vector in memory", MakeVector},
    {"mmap", "file-backed mmap arrays", MakeMmap},
    {"sqlite", "SQLite, journal and sync off", MakeSqlite},
    {"stxxl", "stxxl::vector, default cache", MakeStxxl},
    {"stxxl-56k", "stxxl::vector, 56 KB cache", MakeStxxlSmall},
};

struct Options {
  long n = 1000000;
  long lookups = 100000;
  double budget = 5;
  int repeat = 3;
  std::vector<std::string> only;
};

// ---- the workload, run in a child process ----

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  return (h ^ v) * 0x100000001b3ull;
}
std::uint64_t Bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}
std::uint64_t MixRecord(std::uint64_t h, const ENTITA& r) {
  h = Mix(h, std::uint64_t(std::uint8_t(r.Ch1)) | std::uint64_t(std::uint8_t(r.Ch2)) << 8 |
                 std::uint64_t(std::uint8_t(r.Ch3)) << 16 |
                 std::uint64_t(std::uint8_t(r.Ch4)) << 24);
  for (double v : {r.Val1, r.Val2, r.Val3, r.Val4, r.Val5}) h = Mix(h, Bits(v));
  return Mix(h, std::uint64_t(std::uint32_t(r.IVal)));
}
std::uint64_t MixText(std::uint64_t h, const char* t) {
  for (; *t != '\0'; ++t) h = Mix(h, std::uint8_t(*t));
  return Mix(h, 0x7e);
}

ENTITA RecordOf(long i) {
  ENTITA r{};
  r.Ch1 = char(i);
  r.Ch2 = char(i >> 8);
  r.Ch3 = char(i >> 16);
  r.Ch4 = i % 10 == 0 ? 'T' : 'L';
  r.Val1 = double(i);
  r.Val2 = i * 0.5;
  r.Val3 = -double(i);
  r.Val4 = i * 1e-3;
  r.Val5 = 1.0 + double(i);
  r.IVal = int(i);
  return r;
}

void TextOf(long i, char* out) {  // 16 to 40 bytes
  int len = 16 + int((i / 10 * 7) % 25);
  int k = std::snprintf(out, 48, "%ld:", i);
  for (; k < len; ++k) out[k] = char('a' + (i + k) % 26);
  out[len] = '\0';
}

long PeakKB() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int RunChild(const std::string& name, const Options& o) {
  const Variant* v = nullptr;
  for (const Variant& x : kVariants)
    if (name == x.name) v = &x;
  if (v == nullptr) return 2;
  char tmpl[] = "/tmp/displist-bench-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  setenv("TMP", dir.c_str(), 1);

  // The host's own memory (the copies of picked records) is part of the baseline.
  const long texts = (o.n + 9) / 10;
  const long picks = std::min(o.lookups, texts);
  std::vector<ENTITA> picked(static_cast<std::size_t>(picks));
  std::size_t npicked = 0;
  const long base_kb = PeakKB();
  std::unique_ptr<Store> s = v->make(dir);

  auto phase = [&](const char* what, long ops, double t0, std::uint64_t sum) {
    std::printf("phase %s %.2f %016llx %ld\n", what, (Now() - t0) * 1e9 / double(ops ? ops : 1),
                (unsigned long long)sum, ops);
  };
  char text[48];
  double t0 = Now();
  for (long i = 0; i < o.n; ++i) {
    const bool with = i % 10 == 0;
    if (with) TextOf(i, text);
    s->Append(RecordOf(i), with ? text : nullptr);
  }
  phase("append", o.n, t0, 0);

  t0 = Now();
  std::uint64_t sum = 0;
  long n = 0;
  for (ENTITA* r = s->First(false); r != nullptr; r = s->Next(), ++n) {
    sum = MixRecord(sum, *r);
    const long j = n / 10;  // j-th text; picked when its hash falls below picks: exactly picks
    if (n % 10 == 0 &&
        (std::uint64_t(j) * 2147483647ull) % std::uint64_t(texts) < std::uint64_t(picks))
      picked[npicked++] = *r;
  }
  phase("walk", n, t0, sum);

  t0 = Now();
  n = 0;
  for (ENTITA* r = s->First(true); r != nullptr; r = s->Next(), ++n) {
    r->Val5 = -r->Val5;
    s->Changed(r);
  }
  phase("change", n, t0, 0);

  t0 = Now();
  sum = 0;
  long read = 0;
  for (ENTITA* r = s->First(false); r != nullptr; r = s->Next()) {
    sum = Mix(sum, Bits(r->Val5));  // the changes are there
    if (r->Ch4 == 'T') {
      sum = MixText(sum, s->Text(*r));
      ++read;
    }
  }
  phase("texts", read, t0, sum);

  std::mt19937_64 rng(42);
  for (std::size_t i = npicked; i > 1; --i) std::swap(picked[i - 1], picked[rng() % i]);
  t0 = Now();
  sum = 0;
  std::uint64_t prefix = 0;
  long done = 0;
  for (; done < long(npicked); ++done) {
    if (done == 1000) prefix = sum;
    if (done >= 1000 && done % 64 == 0 && Now() - t0 > o.budget) break;
    sum = MixText(sum, s->Text(picked[std::size_t(done)]));
  }
  if (done <= 1000) prefix = sum;
  phase("random", done, t0, sum);
  std::printf("lookups %ld %ld %016llx\n", done, long(npicked), (unsigned long long)prefix);
  std::printf("files %lld\n", (long long)s->FileBytes());
  std::string note = s->Note();
  s.reset();
  std::printf("rss %ld %ld\n", base_kb, PeakKB());
  if (!note.empty()) std::printf("note %s\n", note.c_str());
  std::filesystem::remove_all(dir);
  return 0;
}

// A list of 20 full groups, then `walks` walks over it: 20 group switches each.
int RunProbe(const std::string& name, int walks) {
  const Variant* v = nullptr;
  for (const Variant& x : kVariants)
    if (name == x.name) v = &x;
  char tmpl[] = "/tmp/displist-probe-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  setenv("TMP", dir.c_str(), 1);
  {
    std::unique_ptr<Store> s = v->make(dir);
    for (long i = 0; i < 20 * GRUP_ENTS; ++i) s->Append(RecordOf(i), nullptr);
    auto io = [] {
      std::ifstream in("/proc/self/io");
      std::map<std::string, long long> m;
      std::string k;
      long long val;
      while (in >> k >> val) m[k] = val;
      return m["rchar:"] + m["wchar:"];
    };
    long long before = io();
    for (int w = 0; w < walks; ++w)
      for (ENTITA* r = s->First(false); r != nullptr; r = s->Next()) {
      }
    std::printf("bytes %lld\n", io() - before);
  }
  std::filesystem::remove_all(dir);
  return 0;
}

// ---- the driver ----

std::string Capture(const std::vector<std::string>& args) {
  int fd[2];
  if (pipe(fd) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    close(fd[0]);
    close(fd[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fd[1]);
  std::string out;
  char buf[4096];
  for (ssize_t k; (k = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(k));
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  return out;
}

struct Phase {
  double ns = 0;
  std::string sum;
  long ops = 0;
};
struct Result {
  std::map<std::string, Phase> phases;
  long lookups = 0, picked = 0, base_kb = 0, peak_kb = 0;
  long long files = 0;
  std::string prefix, note;
  bool ok = false;
};

Result Parse(const std::string& out) {
  Result r;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string k;
    l >> k;
    if (k == "phase") {
      std::string name;
      Phase p;
      l >> name >> p.ns >> p.sum >> p.ops;
      r.phases[name] = p;
    } else if (k == "lookups") {
      l >> r.lookups >> r.picked >> r.prefix;
    } else if (k == "files") {
      l >> r.files;
    } else if (k == "rss") {
      l >> r.base_kb >> r.peak_kb;
      r.ok = true;
    } else if (k == "note") {
      std::getline(l, r.note);
    }
  }
  return r;
}

// System calls per group switch, from strace's counts with and without five walks.
bool Switch(const std::string& exe, const std::string& name, double* calls, double* bytes) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) return false;
  long long total[2] = {0, 0}, moved[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    std::string trace = "/tmp/displist-bench-strace." + std::to_string(getpid());
    std::string out = Capture(
        {"strace", "-f", "-c", "-o", trace, exe, "--probe", name, std::to_string(k == 0 ? 0 : 5)});
    moved[k] = out.size() > 6 ? std::atoll(out.c_str() + 6) : 0;
    std::ifstream in(trace);
    std::string line, last;
    while (std::getline(in, line))
      if (line.find("total") != std::string::npos) last = line;
    std::remove(trace.c_str());
    std::istringstream l(last);
    std::string f[4];
    l >> f[0] >> f[1] >> f[2] >> f[3];
    total[k] = std::atoll(f[3].c_str());
  }
  *calls = double(total[1] - total[0]) / 100.0;
  *bytes = double(moved[1] - moved[0]) / 100.0;
  return total[1] > 0;
}

// Pins this process, and so every child, to the last CPU it may run on; returns that CPU.
int PinToOneCpu() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  int cpu = -1;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpu = c;
  if (cpu < 0) return -1;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}

int Drive(const std::string& exe, const Options& o) {
  const int cpu = PinToOneCpu();
  std::vector<const Variant*> run;
  for (const Variant& v : kVariants)
    if (o.only.empty() || std::find(o.only.begin(), o.only.end(), v.name) != o.only.end())
      run.push_back(&v);
  std::printf(
      "N = %ld records (every 10th with a text of 16-40 bytes), %ld random lookups, "
      "lookup budget %.0f s, best of %d runs, %s %d\n\n",
      o.n, o.lookups, o.budget, o.repeat, cpu >= 0 ? "pinned to CPU" : "not pinned", cpu);
  std::fflush(stdout);
  // Each variant runs --repeat times, the variants taking turns, and each phase keeps its best
  // time: the machine's own noise (other tenants, write-back) only ever adds time.
  std::map<std::string, Result> res;
  for (int rep = 0; rep < o.repeat; ++rep)
    for (const Variant* v : run) {
      std::fprintf(stderr, "run %d of %d: %s\n", rep + 1, o.repeat, v->name);
      // The files of the variant before are still being written back to the disk: without
      // this, that write-back lands on whichever variant runs next, most of it on the first
      // of each turn, which follows the whole previous turn.
      sync();
      Result r = Parse(Capture({exe, "--child", v->name, "--n", std::to_string(o.n), "--lookups",
                                std::to_string(o.lookups), "--budget", std::to_string(o.budget)}));
      auto it = res.find(v->name);
      if (it == res.end() || !r.ok) {
        if (it == res.end() || it->second.ok) res[v->name] = r;
        continue;
      }
      Result& best = it->second;
      for (auto& [ph, p] : r.phases)
        if (p.ns < best.phases[ph].ns) best.phases[ph].ns = p.ns;
      best.peak_kb = std::max(best.peak_kb - best.base_kb, r.peak_kb - r.base_kb) + best.base_kb;
    }

  const char* phases[] = {"append", "walk", "change", "texts", "random"};
  std::printf("%-22s", "ns per record");
  for (const Variant* v : run) std::printf("%12s", v->name);
  std::printf("\n");
  for (const char* ph : phases) {
    std::printf("%-22s", ph);
    for (const Variant* v : run) std::printf("%12.1f", res[v->name].phases[ph].ns);
    std::printf("\n");
  }
  std::printf("%-22s", "random lookups done");
  for (const Variant* v : run) std::printf("%12ld", res[v->name].lookups);
  std::printf("\n%-22s", "peak RSS - base (KB)");
  for (const Variant* v : run) std::printf("%12ld", res[v->name].peak_kb - res[v->name].base_kb);
  std::printf("\n%-22s", "files (MB)");
  for (const Variant* v : run) std::printf("%12.1f", double(res[v->name].files) / 1e6);
  std::printf("\n\n");

  // Checksums: walk and texts for all; random lookups over the first 1000 for all, and over
  // all of them where a variant did all.
  bool agree = true;
  const Result& ref = res[run.front()->name];
  for (const Variant* v : run) {
    const Result& r = res[v->name];
    bool same = r.ok;
    for (const char* ph : {"walk", "texts"})
      same = same && r.phases.at(ph).sum == ref.phases.at(ph).sum;
    same = same && r.prefix == ref.prefix;
    if (r.lookups == r.picked && ref.lookups == ref.picked)
      same = same && r.phases.at("random").sum == ref.phases.at("random").sum;
    if (!same) std::printf("checksums of %s differ from %s\n", v->name, run.front()->name);
    if (r.lookups < r.picked)
      std::printf("%s: %ld of %ld random lookups within the budget\n", v->name, r.lookups,
                  r.picked);
    if (!r.note.empty()) std::printf("%s:%s\n", v->name, r.note.c_str());
    agree = agree && same;
  }
  std::printf("checksums %s\n", agree ? "agree" : "DIFFER");

  std::printf("\n");
  for (const char* base : {"stdio", "posix-calls"}) {
    if (!res.count("displist") || !res.count(base)) continue;
    std::printf("DISPLIST / %-11s per phase:", base);
    for (const char* ph : phases)
      std::printf("  %s %.2f", ph, res["displist"].phases[ph].ns / res[base].phases[ph].ns);
    std::printf("\n");
  }
  for (const char* name : {"displist", "stdio", "posix-calls", "open-files"}) {
    if (!res.count(name)) continue;
    double calls = 0, bytes = 0;
    if (Switch(exe, name, &calls, &bytes))
      std::printf("group switch, %-11s  %.1f system calls, %.0f bytes moved\n", name, calls, bytes);
    else
      std::printf("group switch: strace not found, not counted\n");
  }
  return agree ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string child, probe;
  int walks = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--n")
      o.n = std::atol(next().c_str());
    else if (a == "--lookups")
      o.lookups = std::atol(next().c_str());
    else if (a == "--budget")
      o.budget = std::atof(next().c_str());
    else if (a == "--repeat")
      o.repeat = std::max(1, std::atoi(next().c_str()));
    else if (a == "--child")
      child = next();
    else if (a == "--probe") {
      probe = next();
      walks = std::atoi(next().c_str());
    } else if (a == "--only") {
      std::stringstream s(next());
      for (std::string v; std::getline(s, v, ',');) o.only.push_back(v);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--n N] [--lookups K] [--budget S] [--repeat R] [--only a,b]\n",
                   argv[0]);
      return 2;
    }
  }
  if (!child.empty()) return RunChild(child, o);
  if (!probe.empty()) return RunProbe(probe, walks);
  return Drive(std::filesystem::canonical("/proc/self/exe").string(), o);
}
