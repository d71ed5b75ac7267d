levelSetting = {}
charImg = {}
charImgFrameNum = {}
charImgClickArea = {}
headIcon = {}
guestHighlightImages = {}
