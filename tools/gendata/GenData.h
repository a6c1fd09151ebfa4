#pragma once
// The steps of the demo data generator. Each step writes one part of the data set into the
// data folder; they run in the order DataSteps() lists them, since later steps may read what
// earlier ones wrote (the scenarios read the rules database, the images read both).
#include <string>
#include <vector>

struct DataStepContext {
    std::string dataDir;  // the data folder, with a trailing slash
    std::string binDir;   // the program's folder, with a trailing slash (for the INI file)
};

struct DataStep {
    const char* name;
    void (*run)(const DataStepContext& ctx);
};

// Every step, in order.
const std::vector<DataStep>& DataSteps();

// Runs every step; throws CStringError with the step's name in front of its error.
void GenerateDataSet(const DataStepContext& ctx);
