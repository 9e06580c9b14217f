#include "app/Operations.h"

int currentOperation = OperationIdle;
QString lastUsedDirectory;
