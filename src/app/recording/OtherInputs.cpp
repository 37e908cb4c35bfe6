#include "app/recording/OtherInputs.h"

#include "app/recording/ZVApplicationSourceFactory.h"

std::vector<InputDescription> otherInputList()
{
    return {ZVApplicationSourceFactory::inputDescription()};
}
