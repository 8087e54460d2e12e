# The headers `cmake --install` puts under include/kinrollui/: the headers a
# host includes, listed here, and every project header they include in turn
# (found by reading them at configure time), so the installed tree compiles
# without the sources. The database's internals (KRStore.h, the seams), its
# test support, the test library and every other header are not installed.
# scripts/check-install.sh compiles each installed header on its own.
#
# Paths as the sources include them: "Base/...", "ContactsDatabase/...",
# "Toolkit/...", the framework's from Framework/Sources.
set(KR_PUBLIC_HEADERS
  # The public controllers, their delegates and the current implementations
  # their initialisers answer.
  KRPersonViewController.h
  KRNewPersonViewController.h
  KRNewPersonViewControllerDelegate.h
  KRUnknownPersonViewController.h
  KRUnknownPersonViewControllerDelegate.h
  KRPeoplePickerNavigationController.h
  KRPeoplePickerNavigationControllerDelegate.h
  KRPeoplePickerNavigationController_Remote.h
  KRAccountsAndGroupsViewController.h
  KPUIContact/KRPersonViewController_Modern.h
  KPUIContact/KRNewPersonViewController_Modern.h
  KPUIContact/KRUnknownPersonViewController_Modern.h
  # The contact model, the contact list and the helpers a host uses.
  KPUIContact/KPContact.h
  KPUIContact/KPMutableContact.h
  KPUIContact/KPLabeledValue.h
  KPUIContact/KPPhoneNumber.h
  KPUIContact/KPPostalAddress.h
  KRModel.h
  KRContactsFilter.h
  KRAccounts.h
  KRMonogrammer.h
  KRUIPerson.h
  KRContactListPhotoView.h
  KRFavoritesList.h
  KRItemLabelPicker.h
  KRPropertyGroup.h
  KRNamePropertyGroup.h
  KRPersonTableViewDataSource.h
  KRPersonViewController_Legacy.h
  KRUnknownPersonViewController_Legacy.h
  KRPersonTableViewSharingDelegate.h
  KRPersonViewControllerHelper.h
  KRPersonAdditions.h
  KRCountryPickerController.h
  KRMembersController.h
  KRMembersViewController.h
  KRAccountsAndGroupDataSource.h
  # The car-display browser, its card and the list rows the example host prints.
  KRDashlineContactsBrowserViewController.h
  KRDashlineContactViewController.h
  KRMemberCell.h
  KRMemberNameView.h
  KRTransportButton.h
  # The current card's pieces the example host shows.
  KPUIContact/KRContactViewController.h
  KPUIContact/KRContactView.h
  KPUIContact/KRContactHeaderView.h
  KPUIContact/KRCardGroup.h
  KPUIContact/KRCardPropertyGroup.h
  KPUIContact/KRCardActionGroupItem.h
  KPUIContact/KRPropertyGroupItem.h
  KPUIContact/KRPropertyPlaceholderItem.h
  KPUIContact/KRPropertySimpleCell.h
  KPUIContact/KRPropertyLabelButton.h
  KPUIContact/KRPropertySendMessageAction.h
  KPUIContact/KRContactAction.h
  KPUIContact/KRContactActionDelegate.h
  KPUIContact/KRContactShareContactAction.h
  KPUIContact/KRContactCreateNewContactAction.h
  KPUIContact/KRPresenterDelegate.h
  KPUIContact/KRPostalAddressEditorView.h
  KPUIContact/KRInstantMessagePickerController.h
  KPUIContact/KRSocialProfileServicePickerController.h
  # The contacts database's C interface.
  ContactsDatabase/KRTypes.h
  ContactsDatabase/KRConstants.h
  ContactsDatabase/KRKinroll.h
  ContactsDatabase/KRRecord.h
  ContactsDatabase/KRMultiValue.h
  ContactsDatabase/KRProperties.h
  ContactsDatabase/KRPersonNames.h
  ContactsDatabase/KRPersonImage.h
  ContactsDatabase/KRImage.h
  ContactsDatabase/KRFavorites.h
  ContactsDatabase/KRLinking.h
  ContactsDatabase/KRPersonList.h
  ContactsDatabase/KRSearchOperation.h
  ContactsDatabase/KRSortKey.h
  ContactsDatabase/KRVCardCoding.h
  ContactsDatabase/KRAddressFormat.h
  ContactsDatabase/KRPhoneFormatting.h
  ContactsDatabase/KRPolicy.h
  # The platform a host drives: its run loop, bundles and version, and the
  # toolkit's windows and controllers the screens are shown in.
  Base/RunLoop.h
  Base/Bundle.h
  Base/Version.h
  Base/OperationQueue.h
  Drawing/BitmapContext.h
  Toolkit/Window.h
  Toolkit/Application.h
  Toolkit/Recorder.h
  Base/TestRecording.h
  Toolkit/NavigationController.h
  Toolkit/NavigationItem.h
  Toolkit/BarButtonItem.h
  Toolkit/Label.h
  Toolkit/TextField.h
  Toolkit/TableViewCell.h
  Toolkit/Image.h
  Toolkit/GraphicsContext.h
  Toolkit/ActivityViewController.h
)

# The source file of a header as included ("Base/X.h" -> Platform/Base/X.h),
# from the folder of the header that includes it; empty when it is not one of
# the project's.
function(kr_header_source include from_dir out)
  set(found "")
  string(REGEX MATCH "^[^/]+" first "${include}")
  if(first MATCHES "^(Base|Drawing|Toolkit|ContactsDatabase|Services)$" AND include MATCHES "/")
    set(candidate ${CMAKE_SOURCE_DIR}/Platform/${include})
  elseif(EXISTS ${from_dir}/${include})
    set(candidate ${from_dir}/${include})
  else()
    set(candidate ${CMAKE_SOURCE_DIR}/Framework/Sources/${include})
  endif()
  if(EXISTS ${candidate})
    get_filename_component(found ${candidate} ABSOLUTE)
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The listed headers and every project header they include, as pairs of
# source file and installed path (relative to include/kinrollui), in `out`.
function(kr_public_header_closure out)
  set(todo "")
  foreach(header IN LISTS KR_PUBLIC_HEADERS)
    kr_header_source(${header} ${CMAKE_SOURCE_DIR}/Framework/Sources file)
    if(NOT file)
      message(FATAL_ERROR "cmake/KinrollPublicHeaders.cmake lists ${header}, which is not a header of the sources")
    endif()
    list(APPEND todo ${file})
  endforeach()
  set(done "")
  while(todo)
    list(POP_FRONT todo file)
    if(file IN_LIST done)
      continue()
    endif()
    list(APPEND done ${file})
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    get_filename_component(dir ${file} DIRECTORY)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" include "${line}")
      kr_header_source(${include} ${dir} next)
      if(next AND NOT next IN_LIST done)
        list(APPEND todo ${next})
      endif()
    endforeach()
  endwhile()
  list(SORT done)
  set(${out} ${done} PARENT_SCOPE)
endfunction()

# The installed path of a header's source file.
function(kr_installed_header_path file out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
  string(REGEX REPLACE "^Platform/" "" rel "${rel}")
  string(REGEX REPLACE "^Framework/Sources/" "" rel "${rel}")
  set(${out} ${rel} PARENT_SCOPE)
endfunction()
