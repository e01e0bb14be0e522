// The host's process entry hands over to the run-time at once.
#include "runtime/runtime.h"

int main() {
    runtime::start();
}
