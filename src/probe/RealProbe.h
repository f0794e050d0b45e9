// The real probe (getaddrinfo and the ICMP echo) as one object that a measurement's worker
// thread can own a share of, so that a lookup hanging past the program's end still finds it.
#pragma once

#include "EchoProbe.h"

#include <memory>

std::shared_ptr<EchoProbe> MakeRealProbe();
