// The engine's list templates. Collections cross the engine's interfaces as
// TJxList<T>, an abstract list with virtual operations and heap-allocated
// iterators, so a caller can walk a list without knowing whether it is an
// array (TJxVectorList) or a doubly linked list (TJxLinkList).
//
// Walking: HasNext / GetNext / Peek. A forward iterator's position is the
// element it returns next. A reverse iterator's stored position is one past
// the element it returns next, so it starts at the end position and is
// finished at the first element.
//
// Elements are copied in; a removed element is destroyed at once and
// destroying a list destroys its elements. GetFront, GetBack and GetNext need
// an element to return: callers test IsEmpty / HasNext first. Adding to a
// vector list may move its array; iterators over it are not used after that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "base/debug.h"

// Like the engine's other collections these templates live outside its
// namespace, so game and engine code name them alike.

template <class T>
class TIteratorData {
 public:
  // A new iterator of the same kind at the same position.
  virtual TIteratorData* Clone() const = 0;
  // Forward: a reverse iterator whose stored position is the element before
  // this one's position, so it returns the elements before the one this
  // iterator returned last. Reverse: a forward iterator whose next element is
  // this iterator's next element.
  virtual TIteratorData* GetReversed() const = 0;
  virtual ~TIteratorData() = default;
  virtual bool HasNext() const = 0;
  virtual T& GetNext() = 0;
  virtual T& Peek() const = 0;
};

template <class T>
class TJxList {
 public:
  // The value callers hold: it owns one iterator and clones it when copied.
  class iterator {
   public:
    explicit iterator(TIteratorData<T>* data) : mData(data) {}
    iterator(const iterator& other) : mData(other.mData->Clone()) {}
    iterator& operator=(const iterator& other) {
      if (this != &other) {
        TIteratorData<T>* copy = other.mData->Clone();
        delete mData;
        mData = copy;
      }
      return *this;
    }
    ~iterator() { delete mData; }

    bool HasNext() const { return mData->HasNext(); }
    T& GetNext() { return mData->GetNext(); }
    T& Peek() const { return mData->Peek(); }

    // The iterator itself, for GetReversed and for the lists' Remove and
    // AddBefore. Still owned by this value.
    TIteratorData<T>* GetData() const { return mData; }

   private:
    TIteratorData<T>* mData;
  };

  virtual iterator GetIter() = 0;
  virtual bool IsEmpty() const = 0;
  // Appends a copy.
  virtual bool Add(const T& item) = 0;
  // Removes the element that it returns next; it then stands at the element
  // that followed the removed one in its own direction. False (and one log
  // line) when it has no next element or belongs to another list.
  virtual bool Remove(iterator& it) = 0;
  virtual bool RemoveAll() = 0;

  // Adds each element of other in order; false at the first Add that fails.
  // Only the elements other held at the start are walked, so a list can be
  // appended to itself.
  virtual bool AddList(const TJxList<T>& other) {
    // Walking does not change other; GetIter is not const because the
    // iterators it hands out give access to the elements.
    TJxList<T>& source = const_cast<TJxList<T>&>(other);
    int32_t count = source.Size();
    for (iterator it = source.GetIter(); count > 0 && it.HasNext(); --count) {
      if (!Add(it.GetNext())) return false;
    }
    return true;
  }

  virtual int32_t Size() const = 0;
  virtual ~TJxList() = default;
};

template <class T>
class TJxOrderedList : public TJxList<T> {
 public:
  using iterator = typename TJxList<T>::iterator;

  virtual bool PushFront(const T& item) = 0;
  virtual bool PushBack(const T& item) = 0;
  // False (and one log line) on an empty list.
  virtual bool PopFront() = 0;
  virtual bool PopBack() = 0;
  virtual T& GetFront() = 0;
  virtual T& GetBack() = 0;
  // Starts at the last element.
  virtual iterator GetReverseIter() = 0;
  // Inserts a copy before the element that it returns next (in list order):
  // a finished forward iterator appends, a finished reverse iterator inserts
  // at the front. False (and one log line) for another list's iterator.
  virtual bool AddBefore(iterator& it, const T& item) = 0;
};

// ---------------------------------------------------------------------------
// Over a growable array. Iterators keep an index into the list's array rather
// than a raw position, so one that outlived a change of the array can be
// checked instead of reading freed memory.

template <class T>
class TJxVectorList : public TJxOrderedList<T> {
 public:
  using iterator = typename TJxList<T>::iterator;

  class TJxStlIter : public TIteratorData<T> {
   public:
    // Index of the element it returns next, in list order.
    virtual std::size_t GetStlIterFromJxIter() const = 0;
    virtual bool IsReverse() const = 0;
    // Keeps the position on the element that followed the removed one.
    virtual void AfterRemove() = 0;
    const std::vector<T>* GetArray() const { return mArray; }
    std::size_t GetStoredPos() const { return mPos; }

   protected:
    TJxStlIter(std::vector<T>* array, std::size_t pos) : mPos(pos), mArray(array) {}
    std::size_t mPos;
    std::vector<T>* mArray;
  };

  class TJxVectorListIter : public TJxStlIter {
   public:
    TJxVectorListIter(std::vector<T>* array, std::size_t pos) : TJxStlIter(array, pos) {}
    TIteratorData<T>* Clone() const override { return new TJxVectorListIter(*this); }
    TIteratorData<T>* GetReversed() const override;
    bool HasNext() const override { return this->mPos < this->mArray->size(); }
    T& GetNext() override { return (*this->mArray)[this->mPos++]; }
    T& Peek() const override { return (*this->mArray)[this->mPos]; }
    std::size_t GetStlIterFromJxIter() const override { return this->mPos; }
    bool IsReverse() const override { return false; }
    // Removal closes the gap: the following element moves into this index.
    void AfterRemove() override {}
  };

  // mPos is one past the element it returns next.
  class TJxVectorListReverseIter : public TJxStlIter {
   public:
    TJxVectorListReverseIter(std::vector<T>* array, std::size_t pos) : TJxStlIter(array, pos) {}
    TIteratorData<T>* Clone() const override { return new TJxVectorListReverseIter(*this); }
    TIteratorData<T>* GetReversed() const override;
    bool HasNext() const override {
      return this->mPos > 0 && this->mPos <= this->mArray->size();
    }
    T& GetNext() override { return (*this->mArray)[--this->mPos]; }
    T& Peek() const override { return (*this->mArray)[this->mPos - 1]; }
    std::size_t GetStlIterFromJxIter() const override { return this->mPos - 1; }
    bool IsReverse() const override { return true; }
    void AfterRemove() override { --this->mPos; }
  };

  iterator GetIter() override { return iterator(new TJxVectorListIter(&mArray, 0)); }
  bool IsEmpty() const override { return mArray.empty(); }
  bool Add(const T& item) override {
    mArray.push_back(item);
    return true;
  }
  bool Remove(iterator& it) override {
    TJxStlIter* own = Own(it, "Remove");
    if (own == nullptr) return false;
    if (!own->HasNext()) {
      CV52::jxWriteDbg("TJxVectorList::Remove: the iterator has no next element.");
      return false;
    }
    mArray.erase(mArray.begin() + static_cast<std::ptrdiff_t>(own->GetStlIterFromJxIter()));
    own->AfterRemove();
    return true;
  }
  bool RemoveAll() override {
    mArray.clear();
    return true;
  }
  int32_t Size() const override { return static_cast<int32_t>(mArray.size()); }

  bool PushFront(const T&) override {
    CV52::jxWriteDbg("PushFront not implemented for TJxVectorList.");
    return false;
  }
  bool PushBack(const T& item) override { return Add(item); }
  bool PopFront() override {
    CV52::jxWriteDbg("PopFront not implemented for TJxVectorList.");
    return false;
  }
  bool PopBack() override {
    if (mArray.empty()) {
      CV52::jxWriteDbg("TJxVectorList::PopBack: the list is empty.");
      return false;
    }
    mArray.pop_back();
    return true;
  }
  T& GetFront() override { return mArray.front(); }
  T& GetBack() override { return mArray.back(); }
  iterator GetReverseIter() override {
    return iterator(new TJxVectorListReverseIter(&mArray, mArray.size()));
  }
  bool AddBefore(iterator& it, const T& item) override {
    TJxStlIter* own = Own(it, "AddBefore");
    if (own == nullptr) return false;
    // A finished reverse iterator has walked past the front: insert there.
    const std::size_t at = own->HasNext()     ? own->GetStlIterFromJxIter()
                           : own->IsReverse() ? 0
                                              : mArray.size();
    mArray.insert(mArray.begin() + static_cast<std::ptrdiff_t>(at), item);
    return true;
  }

 private:
  // The iterator as one of ours over this array, or null with a log line.
  // A stored position beyond the end is one that outlived removals made
  // some other way; it is refused rather than read.
  TJxStlIter* Own(iterator& it, const char* what) {
    auto* own = dynamic_cast<TJxStlIter*>(it.GetData());
    if (own == nullptr || own->GetArray() != &mArray || own->GetStoredPos() > mArray.size()) {
      CV52::jxWriteDbg(
          (std::string("TJxVectorList::") + what + ": the iterator does not walk this list.")
              .c_str());
      return nullptr;
    }
    return own;
  }

  std::vector<T> mArray;
};

template <class T>
TIteratorData<T>* TJxVectorList<T>::TJxVectorListIter::GetReversed() const {
  // Position 0 has returned nothing, so nothing lies behind it either.
  return new TJxVectorListReverseIter(this->mArray, this->mPos > 0 ? this->mPos - 1 : 0);
}

template <class T>
TIteratorData<T>* TJxVectorList<T>::TJxVectorListReverseIter::GetReversed() const {
  // A finished reverse walk has no next element: so is the forward one.
  return new TJxVectorListIter(this->mArray,
                               this->mPos > 0 ? this->mPos - 1 : this->mArray->size());
}

// ---------------------------------------------------------------------------
// Over a doubly linked list with a sentinel node (the end position).

template <class T>
class TJxLinkList : public TJxOrderedList<T> {
 public:
  using iterator = typename TJxList<T>::iterator;
  using TNodeIter = typename std::list<T>::iterator;

  class TJxStlIter : public TIteratorData<T> {
   public:
    // The node of the element it returns next.
    virtual TNodeIter GetStlIterFromJxIter() const = 0;
    virtual bool IsReverse() const = 0;
    // Moves off the node of the element about to be removed, if it stands
    // there, so the position stays valid once that node is freed.
    virtual void BeforeRemove() = 0;
    const std::list<T>* GetList() const { return mList; }

   protected:
    TJxStlIter(std::list<T>* list, TNodeIter node) : mNode(node), mList(list) {}
    TNodeIter mNode;
    std::list<T>* mList;  // its end() is the sentinel
  };

  class TJxLinkListIter : public TJxStlIter {
   public:
    TJxLinkListIter(std::list<T>* list, TNodeIter node) : TJxStlIter(list, node) {}
    TIteratorData<T>* Clone() const override { return new TJxLinkListIter(*this); }
    TIteratorData<T>* GetReversed() const override;
    bool HasNext() const override { return this->mNode != this->mList->end(); }
    T& GetNext() override { return *this->mNode++; }
    T& Peek() const override { return *this->mNode; }
    TNodeIter GetStlIterFromJxIter() const override { return this->mNode; }
    bool IsReverse() const override { return false; }
    void BeforeRemove() override { ++this->mNode; }
  };

  // mNode is one past the element it returns next.
  class TJxLinkListReverseIter : public TJxStlIter {
   public:
    TJxLinkListReverseIter(std::list<T>* list, TNodeIter node) : TJxStlIter(list, node) {}
    TIteratorData<T>* Clone() const override { return new TJxLinkListReverseIter(*this); }
    TIteratorData<T>* GetReversed() const override;
    bool HasNext() const override { return this->mNode != this->mList->begin(); }
    T& GetNext() override { return *--this->mNode; }
    T& Peek() const override { return *std::prev(this->mNode); }
    TNodeIter GetStlIterFromJxIter() const override { return std::prev(this->mNode); }
    bool IsReverse() const override { return true; }
    // The stored node lies after the removed one and stays valid.
    void BeforeRemove() override {}
  };

  iterator GetIter() override { return iterator(new TJxLinkListIter(&mList, mList.begin())); }
  bool IsEmpty() const override { return mList.empty(); }
  bool Add(const T& item) override {
    mList.push_back(item);
    return true;
  }
  bool Remove(iterator& it) override {
    TJxStlIter* own = Own(it, "Remove");
    if (own == nullptr) return false;
    if (!own->HasNext()) {
      CV52::jxWriteDbg("TJxLinkList::Remove: the iterator has no next element.");
      return false;
    }
    const TNodeIter node = own->GetStlIterFromJxIter();
    own->BeforeRemove();
    mList.erase(node);
    return true;
  }
  bool RemoveAll() override {
    mList.clear();
    return true;
  }
  int32_t Size() const override { return static_cast<int32_t>(mList.size()); }

  bool PushFront(const T& item) override {
    mList.push_front(item);
    return true;
  }
  bool PushBack(const T& item) override { return Add(item); }
  bool PopFront() override {
    if (mList.empty()) {
      CV52::jxWriteDbg("TJxLinkList::PopFront: the list is empty.");
      return false;
    }
    mList.pop_front();
    return true;
  }
  bool PopBack() override {
    if (mList.empty()) {
      CV52::jxWriteDbg("TJxLinkList::PopBack: the list is empty.");
      return false;
    }
    mList.pop_back();
    return true;
  }
  T& GetFront() override { return mList.front(); }
  T& GetBack() override { return mList.back(); }
  iterator GetReverseIter() override {
    return iterator(new TJxLinkListReverseIter(&mList, mList.end()));
  }
  bool AddBefore(iterator& it, const T& item) override {
    TJxStlIter* own = Own(it, "AddBefore");
    if (own == nullptr) return false;
    // A finished reverse iterator has walked past the front: insert there.
    const TNodeIter at = own->HasNext()     ? own->GetStlIterFromJxIter()
                         : own->IsReverse() ? mList.begin()
                                            : mList.end();
    mList.insert(at, item);
    return true;
  }

 private:
  TJxStlIter* Own(iterator& it, const char* what) {
    auto* own = dynamic_cast<TJxStlIter*>(it.GetData());
    if (own == nullptr || own->GetList() != &mList) {
      CV52::jxWriteDbg(
          (std::string("TJxLinkList::") + what + ": the iterator does not walk this list.")
              .c_str());
      return nullptr;
    }
    return own;
  }

  std::list<T> mList;
};

template <class T>
TIteratorData<T>* TJxLinkList<T>::TJxLinkListIter::GetReversed() const {
  // At the first element nothing has been returned, so nothing lies behind:
  // the reverse iterator starts finished rather than wrapping round through
  // the sentinel.
  const TNodeIter first = this->mList->begin();
  return new TJxLinkListReverseIter(this->mList,
                                    this->mNode == first ? first : std::prev(this->mNode));
}

template <class T>
TIteratorData<T>* TJxLinkList<T>::TJxLinkListReverseIter::GetReversed() const {
  // prev(begin) would be the sentinel, which is the finished forward position
  // anyway; spelt out so it does not rely on the list being circular.
  const TNodeIter node =
      this->mNode == this->mList->begin() ? this->mList->end() : std::prev(this->mNode);
  return new TJxLinkListIter(this->mList, node);
}

