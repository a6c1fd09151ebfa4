#pragma once
// A set of map layers, each held at most once, in the order added (the client's animations
// collect the layers they change and redraw them together).
#include "model/map/MapScenario.h"

#include <algorithm>
#include <list>

class ScenarioLayerList : public std::list<MapScenarioLayer> {
public:
    // False when the layer is already present.
    bool add(MapScenarioLayer layer)
    {
        if (std::find(begin(), end(), layer) != end())
            return false;
        push_back(layer);
        return true;
    }
    // True when any layer of the other list was added.
    bool add_all(const ScenarioLayerList& other)
    {
        bool added = false;
        for (MapScenarioLayer layer : other)
            added = add(layer) || added;
        return added;
    }
};
