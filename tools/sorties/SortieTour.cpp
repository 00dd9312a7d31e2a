/*
 * Turns a set of fires into several round trips that differ in how they were built. Graph node 0
 * is the base and node k is fires[k - 1], a numbering that both the cost set-up and firesFromBase
 * rely on. Each heuristic tour goes through 2-opt, is rotated to start at the base, and is stored
 * in both directions.
 */
#include "sorties/SortieTour.h"

#include <lemon/christofides_tsp.h>
#include <lemon/full_graph.h>
#include <lemon/greedy_tsp.h>
#include <lemon/insertion_tsp.h>
#include <lemon/opt2_tsp.h>

#include <algorithm>
#include <cstddef>

namespace firepoint::tools {
namespace {

using Graph = lemon::FullGraph;
using CostMap = Graph::EdgeMap<double>;

// The fires of `nodes` (a closed tour over the graph, node 0 the base) from the base on.
std::vector<int> firesFromBase(const Graph& graph, const std::vector<Graph::Node>& nodes,
                               const std::vector<int>& fires) {
    // A closed tour may list the base anywhere: nodes 2, 0, 1, 3 give start = 1, and the wrapped
    // walk yields nodes 1, 3, 2, so fires[0], fires[2], fires[1].
    std::size_t start = 0;
    while (start < nodes.size() && graph.index(nodes[start]) != 0) ++start;
    std::vector<int> order;
    order.reserve(fires.size());
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        const int node = graph.index(nodes[(start + k) % nodes.size()]);
        order.push_back(fires[static_cast<std::size_t>(node - 1)]);
    }
    return order;
}

}  // namespace

std::vector<std::vector<int>> candidateTours(const SortieCosts& costs, const std::vector<int>& fires) {
    // No fire or a single one leaves nothing to order; an empty set gives one empty tour, not an
    // empty list.
    if (fires.size() <= 1) return {fires};
    const Graph graph(static_cast<int>(fires.size()) + 1);
    CostMap cost(graph);
    const auto place = [&](Graph::Node node) {
        const int index = graph.index(node);
        return index == 0 ? kBase : fires[static_cast<std::size_t>(index - 1)];
    };
    for (Graph::EdgeIt edge(graph); edge != lemon::INVALID; ++edge) {
        const int a = place(graph.u(edge));
        const int b = place(graph.v(edge));
        // An undirected edge holds one cost, so legs of 10 and 14 seconds count as 12 either way.
        cost[edge] = 0.5 * (costs.leg(a, b) + costs.leg(b, a));
    }

    std::vector<std::vector<Graph::Node>> tours;
    {
        lemon::ChristofidesTsp<CostMap> christofides(graph, cost);
        christofides.run();
        tours.push_back(christofides.tourNodes());
    }
    {
        lemon::GreedyTsp<CostMap> greedy(graph, cost);
        greedy.run();
        tours.push_back(greedy.tourNodes());
    }
    for (const auto rule : {lemon::InsertionTsp<CostMap>::FARTHEST, lemon::InsertionTsp<CostMap>::CHEAPEST}) {
        lemon::InsertionTsp<CostMap> insertion(graph, cost);
        insertion.run(rule);
        tours.push_back(insertion.tourNodes());
    }

    std::vector<std::vector<int>> orders;
    for (const std::vector<Graph::Node>& tour : tours) {
        lemon::Opt2Tsp<CostMap> opt2(graph, cost);
        opt2.run(tour);
        std::vector<int> order = firesFromBase(graph, opt2.tourNodes(), fires);
        orders.push_back(order);
        std::reverse(order.begin(), order.end());
        orders.push_back(std::move(order));
    }
    // unique drops only neighbouring equals, so the sort must come first.
    std::sort(orders.begin(), orders.end());
    orders.erase(std::unique(orders.begin(), orders.end()), orders.end());
    return orders;
}

}  // namespace firepoint::tools
