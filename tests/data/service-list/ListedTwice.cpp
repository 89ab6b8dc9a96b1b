// An owner's list of services that names one twice: it must not compile, since the second would take the first
// one's slot. Built only by the test that expects it to fail.
#include "core/ServiceTable.h"

class Once;
class Twice;

ServiceTable<ServiceList<Twice, Once, Twice>> table;
