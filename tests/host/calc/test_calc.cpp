#include <gtest/gtest.h>
#include <cstdio>
#include "vector_builder.h"
using namespace lamiere::calc;
using namespace lamiere::calc::testing;
static void dump(const char* name, const OutputVector& o) {
  std::printf("%s: Q=%.1f A=%.3f U=%.1f dTm=%.3f Tout=%.3f V=%.3f h18=%.0f h19=%.0f dp20=%.4f dp21=%.4f p39=%.1f Re=%.1f flag=%.0f eps=%.3f mref=%.4f zones A %.3f %.3f %.3f Q %.0f %.0f %.0f k=%.3f\n",
    name, o[1], o[2], o[3], o[4], o[6], o[14], o[18], o[19], o[20], o[21], o[39], o[40], o[42], o[22], o[43], o[44], o[45], o[46], o[47], o[48], o[49], o[54]);
}
TEST(Smoke, Print) {
  OutputVector o{};
  SCPFF(water_to_water(), o); dump("FF flows", o);
  SCPFF(water_to_water(60, 45, 0, 20, 0, 2), o); dump("FF pout", o);
  SCPFF(water_to_water(60, 45, 0, 20, 35, 0), o); dump("FF both outlets", o);
  SCPEV(chiller(), o); dump("EV modeA", o);
  SCPEV(chiller(12, 0, 3.0), o); dump("EV modeB", o);
  SCPCO(water_condenser(), o); dump("CO modeA", o);
  SCPCO(water_condenser(30, 0, 3.0), o); dump("CO modeB", o);
  SCPCO(water_condenser().set(64, 88), o); dump("CO 88", o);
}
