#include "gameplay/weddingguest.h"

TWeddingGuest::TWeddingGuest(int layer) : TWeddingStateAnim(layer) {}

TWeddingGuest::~TWeddingGuest() = default;

std::shared_ptr<TWeddingGuest> TWeddingGuest::Create(int layer) { return std::make_shared<TWeddingGuest>(layer); }

void TWeddingGuest::SetCurrentTable(TWeddingTable* table, int seat, int) {
  mCurrentTable = table;
  mSeat = seat;
}
