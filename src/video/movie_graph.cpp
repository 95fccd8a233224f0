// The movie player singleton.
#include "video/movie_graph.h"

namespace Prelk::Movie {

MovieGraphDirectShow* MovieGraphDirectShow::GetInstance() {
    static MovieGraphDirectShow instance;
    return &instance;
}

}  // namespace Prelk::Movie
