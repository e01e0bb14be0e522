# `make` builds, `make run` starts the program here, `make test` runs every test.
BUILD ?= build

.PHONY: all run test clean

all: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --parallel

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD)

run: all
	./$(BUILD)/boam

test: all
	ctest --test-dir $(BUILD) --output-on-failure --parallel 4

clean:
	rm -rf $(BUILD)
